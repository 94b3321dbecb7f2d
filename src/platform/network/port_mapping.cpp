#include "platform/network/port_mapping.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/base/errors.h"
#include "platform/base/messages.h"

namespace brastelon {

bool IsPublicIPv4(const std::string& address) {
  in_addr in{};
  if (inet_pton(AF_INET, address.c_str(), &in) != 1) return false;
  const uint32_t a = ntohl(in.s_addr);
  struct Range {
    uint32_t First;
    int Bits;
  };
  // Space the internet does not route to a machine: this network, private, a provider's shared
  // one, loopback, link-local, the protocol assignments, documentation, 6to4 relays, benchmarking,
  // multicast, reserved and the broadcast.
  static constexpr Range kNotPublic[] = {
      {0x00000000, 8},  {0x0a000000, 8},  {0x64400000, 10}, {0x7f000000, 8},  {0xa9fe0000, 16},
      {0xac100000, 12}, {0xc0000000, 24}, {0xc0000200, 24}, {0xc0586300, 24}, {0xc0a80000, 16},
      {0xc6120000, 15}, {0xc6336400, 24}, {0xcb007100, 24}, {0xe0000000, 4},  {0xf0000000, 4},
  };
  for (const Range& r : kNotPublic) {
    if ((a >> (32 - r.Bits)) == (r.First >> (32 - r.Bits))) return false;
  }
  return true;
}

uint32_t MappingLeaseSeconds() {
  // Only the tests that see a lease renewed set it.
  if (const char* text = std::getenv("BRASTELON_TEST_LEASE_SECONDS")) {
    char* end = nullptr;
    const unsigned long seconds = std::strtoul(text, &end, 10);
    if (end != text && *end == '\0' && seconds >= 1 && seconds <= 3600) return uint32_t(seconds);
  }
  return 3600;
}

namespace {

using Clock = std::chrono::steady_clock;

// How one way ended without a mapping, the most telling first.
enum class Failure { kNone, kNoRouter, kRefused, kNotPublic };

}  // namespace

struct PortMapper::Shared {
  std::vector<std::unique_ptr<RouterWay>> Ways;
  PortMappingSettings Settings;
  std::mutex Mutex;
  std::condition_variable Changed;
  bool Released = false;
  int Running = 0;
  InternetReach Reach;
  Failure Worst = Failure::kNone;
  std::string Why;  // the worst failure's line

  bool IsReleased() {
    const std::lock_guard<std::mutex> lock(Mutex);
    return Released;
  }

  // A way's end without a mapping; the last way to end so says the match is out of reach.
  void Failed(Failure failure, std::string why) {
    const std::lock_guard<std::mutex> lock(Mutex);
    if (failure > Worst) {
      Worst = failure;
      Why = std::move(why);
    }
    Ended();
  }

  // Called with the mutex held.
  void Ended() {
    // (Released while asking: nothing more to say.)
    if (--Running == 0 && Reach.What == InternetReach::kAsking && !Released) {
      Reach.What = InternetReach::kUnreachable;
      Reach.Why = Why;
    }
    Changed.notify_all();
  }

  void Finished() {
    const std::lock_guard<std::mutex> lock(Mutex);
    Ended();
  }

  // 1. the router found, its outside address public; 2. a port mapped: the asked one, the next
  // ones while another machine holds them, for good where the router keeps no leases; 3. the
  // mapping kept (renewed at half its lease) until released, then removed.
  void Run(std::size_t index) {
    RouterWay& way = *Ways[index];
    const PortMappingSettings& s = Settings;
    const std::string& local = s.LocalAddress;
    const std::optional<std::string> outside = way.Find(s.FindMs, [this] { return IsReleased(); });
    if (!outside)
      return Failed(Failure::kNoRouter, Format(messages::kNoRouter, unsigned(s.InternalPort), local.c_str()));
    if (!IsPublicIPv4(*outside))
      return Failed(Failure::kNotPublic, Format(messages::kRouterNotPublic, outside->empty() ? "(none)" : outside->c_str(),
                                                unsigned(s.InternalPort), local.c_str()));
    uint32_t lease = s.LeaseSeconds;
    uint16_t port = s.InternalPort;
    MappingAnswer answer;
    for (int tries = 0; tries < s.PortTries && !IsReleased();) {
      answer = way.Map(s.InternalPort, port, lease);
      if (answer.What == MappingAnswer::kPermanentOnly && lease != 0) {
        lease = 0;  // asked again at once, without a lease: removed at the end all the same
        continue;
      }
      if (answer.What != MappingAnswer::kPortTaken) break;
      if (++tries < s.PortTries && port < 65535) ++port;
    }
    if (answer.What != MappingAnswer::kGranted) {
      std::string detail = std::string(way.Name()) + ": ";
      if (answer.What == MappingAnswer::kPortTaken)
        detail += "UDP ports " + std::to_string(s.InternalPort) + " to " + std::to_string(port) +
                  " forward to other machines";
      else
        detail += answer.Detail.empty() ? "refused" : answer.Detail;
      return Failed(Failure::kRefused, Format(messages::kRouterRefused, unsigned(s.InternalPort), detail.c_str(), local.c_str()));
    }
    port = answer.ExternalPort;
    {
      std::unique_lock<std::mutex> lock(Mutex);
      if (Reach.What == InternetReach::kReachable || Released) {
        // The other way got there first: the same outside port is the same mapping on the router,
        // which that way keeps; another one is not needed.
        const bool same = !Released && Reach.Port == port;
        lock.unlock();
        if (!same) way.Unmap(s.InternalPort, port);
        return Finished();
      }
      Reach.What = InternetReach::kReachable;
      Reach.Address = *outside;
      Reach.Port = port;
      Reach.Way = way.Name();
      Reach.Permanent = answer.LeaseSeconds == 0;
      Changed.notify_all();
    }
    uint32_t granted = answer.LeaseSeconds;
    for (;;) {
      std::unique_lock<std::mutex> lock(Mutex);
      if (granted == 0) {
        Changed.wait(lock, [this] { return Released; });
      } else {
        const auto renewal = Clock::now() + std::chrono::milliseconds(std::max<uint64_t>(uint64_t(granted) * 500, 500));
        Changed.wait_until(lock, renewal, [this] { return Released; });
      }
      if (Released) break;
      lock.unlock();
      const MappingAnswer renewed = way.Map(s.InternalPort, port, lease);
      // A renewal refused is asked again a second later; the lease runs on meanwhile.
      const bool kept = renewed.What == MappingAnswer::kGranted && renewed.ExternalPort == port && renewed.LeaseSeconds > 0;
      granted = kept ? renewed.LeaseSeconds : 2;
    }
    way.Unmap(s.InternalPort, port);
    Finished();
  }
};

PortMapper::PortMapper(std::vector<std::unique_ptr<RouterWay>> ways, PortMappingSettings settings)
    : shared_(std::make_shared<Shared>()) {
  shared_->Ways = std::move(ways);
  shared_->Settings = std::move(settings);
  shared_->Running = int(shared_->Ways.size());
  if (shared_->Ways.empty()) {
    shared_->Reach.What = InternetReach::kUnreachable;
    shared_->Reach.Why = Format(messages::kNoRouter, unsigned(shared_->Settings.InternalPort),
                                shared_->Settings.LocalAddress.c_str());
  }
  // The threads hold the state with the mapper: one left behind at the close ends with the
  // program, touching nothing that is gone.
  for (std::size_t i = 0; i < shared_->Ways.size(); ++i) {
    std::thread([shared = shared_, i] { shared->Run(i); }).detach();
  }
}

PortMapper::~PortMapper() { Close(kCloseMs); }

InternetReach PortMapper::Reach() const {
  const std::lock_guard<std::mutex> lock(shared_->Mutex);
  return shared_->Reach;
}

void PortMapper::Release() {
  const std::lock_guard<std::mutex> lock(shared_->Mutex);
  shared_->Released = true;
  shared_->Changed.notify_all();
}

void PortMapper::Close(uint32_t waitMs) {
  std::unique_lock<std::mutex> lock(shared_->Mutex);
  shared_->Released = true;
  shared_->Changed.notify_all();
  shared_->Changed.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return shared_->Running == 0; });
}

}  // namespace brastelon
