// The router asked for the hosted match's port (--internet), against a router in this process that
// answers as UPnP and NAT-PMP routers do: what the host learns, which port it gets, that the lease
// is renewed, and that the mapping is gone from the router's table when the match ends.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/network/port_mapping.h"

namespace brastelon {
namespace {

using namespace std::chrono_literals;

constexpr uint16_t kPort = 48150;
constexpr const char* kLocal = "192.168.1.20";

// One router's table of mappings, which both its ways write; and how each way answers.
struct FakeRouter {
  struct Way {
    bool Answers = true;
    std::string Outside = "11.0.0.1";
    bool PermanentOnly = false;   // UPnP 725 to any lease
    bool ChoosesPort = false;     // NAT-PMP: a taken port is answered with the next free one
    bool UnmapWaits = false;      // removal hangs until Unblock()
  };
  std::mutex Mutex;
  std::condition_variable Changed;
  std::map<uint16_t, uint32_t> Table;  // outside port -> lease (0: for good)
  std::set<uint16_t> Taken;            // outside ports forwarded to another machine
  std::map<uint16_t, int> Asked;       // Map calls for each outside port
  bool Unblocked = false;
  bool Unmapping = false;

  void Unblock() {
    const std::lock_guard<std::mutex> lock(Mutex);
    Unblocked = true;
    Changed.notify_all();
  }
  // Waits at most `bound` for `condition` on the router's state.
  template <typename Condition>
  bool WaitFor(std::chrono::milliseconds bound, Condition condition) {
    std::unique_lock<std::mutex> lock(Mutex);
    return Changed.wait_for(lock, bound, [&] { return condition(); });
  }
};

class FakeWay : public RouterWay {
 public:
  FakeWay(std::shared_ptr<FakeRouter> router, const char* name, FakeRouter::Way how)
      : router_(std::move(router)), name_(name), how_(std::move(how)) {}
  const char* Name() const override { return name_; }

  std::optional<std::string> Find(uint32_t withinMs, const std::function<bool()>& stopped) override {
    if (how_.Answers) return how_.Outside;
    // Silent: the whole time is spent looking, as a real way would.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(withinMs);
    while (std::chrono::steady_clock::now() < end && !stopped()) std::this_thread::sleep_for(5ms);
    return std::nullopt;
  }

  MappingAnswer Map(uint16_t, uint16_t external, uint32_t leaseSeconds) override {
    const std::lock_guard<std::mutex> lock(router_->Mutex);
    ++router_->Asked[external];
    MappingAnswer answer;
    if (how_.PermanentOnly && leaseSeconds != 0) {
      answer.What = MappingAnswer::kPermanentOnly;
      return answer;
    }
    if (router_->Taken.count(external)) {
      if (!how_.ChoosesPort) {
        answer.What = MappingAnswer::kPortTaken;
        return answer;
      }
      while (router_->Taken.count(external)) ++external;
    }
    router_->Table[external] = leaseSeconds;
    router_->Changed.notify_all();
    answer.What = MappingAnswer::kGranted;
    answer.ExternalPort = external;
    answer.LeaseSeconds = leaseSeconds;
    return answer;
  }

  void Unmap(uint16_t, uint16_t external) override {
    std::unique_lock<std::mutex> lock(router_->Mutex);
    router_->Unmapping = true;
    if (how_.UnmapWaits) router_->Changed.wait(lock, [this] { return router_->Unblocked; });
    router_->Table.erase(external);
    router_->Unmapping = false;
    router_->Changed.notify_all();
  }

 private:
  std::shared_ptr<FakeRouter> router_;
  const char* name_;
  FakeRouter::Way how_;
};

// A way that answers as a router does (a function, not `{}` in the table below: GCC 12 at -O3 takes
// a brace-made string inside an array of aggregates for one that may be used uninitialised).
FakeRouter::Way Answering() { return FakeRouter::Way{}; }
FakeRouter::Way Silent() {
  FakeRouter::Way way;
  way.Answers = false;
  return way;
}
FakeRouter::Way Outside(std::string address) {
  FakeRouter::Way way;
  way.Outside = std::move(address);
  return way;
}
FakeRouter::Way PermanentOnly() {
  FakeRouter::Way way;
  way.PermanentOnly = true;
  return way;
}
FakeRouter::Way ChoosingPort() {
  FakeRouter::Way way;
  way.ChoosesPort = true;
  return way;
}

PortMappingSettings Asked(uint32_t leaseSeconds = 3600) {
  PortMappingSettings settings;
  settings.InternalPort = kPort;
  settings.LocalAddress = kLocal;
  settings.LeaseSeconds = leaseSeconds;
  settings.FindMs = 300;
  return settings;
}

std::unique_ptr<PortMapper> Mapper(const std::shared_ptr<FakeRouter>& router, FakeRouter::Way upnp, FakeRouter::Way natpmp,
                                   PortMappingSettings settings = Asked()) {
  std::vector<std::unique_ptr<RouterWay>> ways;
  ways.push_back(std::make_unique<FakeWay>(router, "UPnP", std::move(upnp)));
  ways.push_back(std::make_unique<FakeWay>(router, "NAT-PMP", std::move(natpmp)));
  return std::make_unique<PortMapper>(std::move(ways), std::move(settings));
}

// The router's answer, waited for (it comes within the ways' time to look, well within this).
InternetReach Answered(const PortMapper& mapper) {
  const auto end = std::chrono::steady_clock::now() + 10s;
  InternetReach reach = mapper.Reach();
  while (reach.What == InternetReach::kAsking && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(5ms);
    reach = mapper.Reach();
  }
  return reach;
}

struct Outcome {
  const char* what;
  FakeRouter::Way upnp, natpmp;
  std::set<uint16_t> taken;
  InternetReach::Kind reach;
  uint16_t port;           // kReachable: the outside port granted
  const char* way;         // kReachable: which way got it ("" either)
  bool permanent;
  std::vector<const char*> saying;  // kUnreachable: parts of the line
};

TEST(PortMapping, TellsHowFarTheMatchReachesAndRemovesTheMappingAtTheEnd) {
  const Outcome cases[] = {
      {"UPnP only", Answering(), Silent(), {}, InternetReach::kReachable, kPort, "UPnP", false, {}},
      {"NAT-PMP only", Silent(), Answering(), {}, InternetReach::kReachable, kPort, "NAT-PMP", false, {}},
      {"both: one mapping on the router", Answering(), Answering(), {}, InternetReach::kReachable, kPort, "", false, {}},
      {"a router that keeps no leases (725)", PermanentOnly(), Silent(), {}, InternetReach::kReachable, kPort, "UPnP", true,
       {}},
      {"the port taken (718): the next ones tried", Answering(), Silent(), {kPort, kPort + 1}, InternetReach::kReachable, kPort + 2,
       "UPnP", false, {}},
      {"the port taken: NAT-PMP gives another", Silent(), ChoosingPort(), {kPort}, InternetReach::kReachable, kPort + 1,
       "NAT-PMP", false, {}},
      {"no router answers", Silent(), Silent(), {}, InternetReach::kUnreachable, 0, "", false,
       {"No router answered", "UDP port 48150", "address 192.168.1.20"}},
      {"a provider's NAT", Silent(), Outside("100.64.12.7"), {}, InternetReach::kUnreachable, 0, "", false,
       {"100.64.12.7 is not a public IPv4 address", "UDP port 48150", "192.168.1.20"}},
      {"a private outside address, the other way silent", Outside("192.168.0.2"), Silent(), {}, InternetReach::kUnreachable,
       0, "", false, {"192.168.0.2 is not a public"}},
      {"no outside address at all", Outside(""), Outside(""), {}, InternetReach::kUnreachable, 0, "", false,
       {"(none) is not a public"}},
      {"every port tried taken", Answering(), Silent(),
       {kPort, kPort + 1, kPort + 2, kPort + 3, kPort + 4, kPort + 5, kPort + 6, kPort + 7}, InternetReach::kUnreachable, 0,
       "", false, {"did not forward UDP port 48150", "48150 to 48157", "192.168.1.20"}},
  };
  for (const Outcome& c : cases) {
    SCOPED_TRACE(c.what);
    auto router = std::make_shared<FakeRouter>();
    router->Taken = c.taken;
    auto mapper = Mapper(router, c.upnp, c.natpmp);
    const InternetReach reach = Answered(*mapper);
    ASSERT_EQ(reach.What, c.reach) << reach.Why;
    if (c.reach == InternetReach::kReachable) {
      EXPECT_EQ(reach.Address, "11.0.0.1");
      EXPECT_EQ(reach.Port, c.port);
      if (*c.way) {
        EXPECT_EQ(reach.Way, c.way);
      }
      EXPECT_EQ(reach.Permanent, c.permanent);
      ASSERT_TRUE(router->WaitFor(5s, [&] { return router->Table.size() == 1; })) << "one mapping on the router";
      EXPECT_EQ(router->Table.begin()->first, c.port);
      EXPECT_EQ(router->Table.begin()->second, c.permanent ? 0u : 3600u);
    } else {
      for (const char* part : c.saying) EXPECT_NE(reach.Why.find(part), std::string::npos) << reach.Why << " / " << part;
      EXPECT_EQ(reach.Why.find('\n'), std::string::npos) << "one line";
    }
    mapper->Close(PortMapper::kCloseMs);
    EXPECT_TRUE(router->WaitFor(5s, [&] { return router->Table.empty(); })) << "the mapping is still on the router";
  }
}

TEST(PortMapping, RenewsTheLeaseBeforeItEnds) {
  auto router = std::make_shared<FakeRouter>();
  auto mapper = Mapper(router, {}, Silent(), Asked(1));
  ASSERT_EQ(Answered(*mapper).What, InternetReach::kReachable);
  // A one-second lease asked again at half its time: three asks within a few seconds.
  EXPECT_TRUE(router->WaitFor(10s, [&] { return router->Asked[kPort] >= 3; }))
      << "asked " << router->Asked[kPort] << " times for a one-second lease";
  mapper->Close(PortMapper::kCloseMs);
  EXPECT_TRUE(router->WaitFor(5s, [&] { return router->Table.empty(); }));
}

TEST(PortMapping, TheMatchsEndRemovesTheMappingWhileTheGameRuns) {
  auto router = std::make_shared<FakeRouter>();
  auto mapper = Mapper(router, {}, {});
  ASSERT_EQ(Answered(*mapper).What, InternetReach::kReachable);
  ASSERT_TRUE(router->WaitFor(5s, [&] { return router->Table.size() == 1; }));
  mapper->Release();
  EXPECT_TRUE(router->WaitFor(5s, [&] { return router->Table.empty(); })) << "released, and still mapped";
}

TEST(PortMapping, ARouterThatDoesNotAnswerTheRemovalDoesNotHoldUpTheClose) {
  auto router = std::make_shared<FakeRouter>();
  FakeRouter::Way hanging;
  hanging.UnmapWaits = true;
  auto mapper = Mapper(router, hanging, Silent());
  ASSERT_EQ(Answered(*mapper).What, InternetReach::kReachable);
  mapper->Close(50);
  {
    const std::lock_guard<std::mutex> lock(router->Mutex);
    EXPECT_TRUE(router->Unmapping) << "the close waited for a removal the router never answered";
  }
  mapper.reset();
  router->Unblock();  // the way's thread then ends by itself
  EXPECT_TRUE(router->WaitFor(5s, [&] { return router->Table.empty() && !router->Unmapping; }));
}

TEST(PortMapping, KnowsWhichAddressesTheInternetReaches) {
  for (const char* address : {"11.0.0.1", "8.8.8.8", "100.63.255.255", "100.128.0.0", "172.15.255.255", "172.32.0.1",
                              "192.169.0.1", "198.20.0.1", "223.255.255.254"})
    EXPECT_TRUE(IsPublicIPv4(address)) << address;
  for (const char* address : {"", "0.0.0.0", "10.1.2.3", "100.64.0.1", "100.127.255.255", "127.0.0.1", "169.254.1.1",
                              "172.16.0.1", "172.31.255.255", "192.0.0.9", "192.0.2.1", "192.88.99.1", "192.168.1.1",
                              "198.18.0.1", "198.19.255.255", "198.51.100.7", "203.0.113.5", "224.0.0.1", "240.0.0.1",
                              "255.255.255.255", "::1", "2001:db8::1", "not an address", "1.2.3"})
    EXPECT_FALSE(IsPublicIPv4(address)) << address;
}

}  // namespace
}  // namespace brastelon
