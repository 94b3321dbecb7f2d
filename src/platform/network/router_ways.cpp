// The router asked through UPnP IGD (miniupnpc) and NAT-PMP (libnatpmp): the platform's RouterWays.
#include <arpa/inet.h>
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>
#include <natpmp.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/network/port_mapping.h"

namespace brastelon {

namespace {

using Clock = std::chrono::steady_clock;

uint32_t MsSince(Clock::time_point start) {
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

class UpnpWay : public RouterWay {
 public:
  ~UpnpWay() override {
    if (found_) FreeUPNPUrls(&urls_);
  }
  const char* Name() const override { return "UPnP"; }

  std::optional<std::string> Find(uint32_t withinMs, const std::function<bool()>& stopped) override {
    // Discovery in rounds of a second, each a search sent afresh (a lost datagram costs one round),
    // the whole bounded. A round waits its full time for answers, and a router may wait up to the
    // search's MX (a second, the least there is) before it answers (miniupnpd does): a shorter
    // round would often miss it.
    static constexpr int kRoundMs[] = {1000, 1000};
    static const char* const kDevices[] = {"urn:schemas-upnp-org:device:InternetGatewayDevice:1", nullptr};
    const Clock::time_point start = Clock::now();
    for (int round = 0; !found_; ++round) {
      const uint32_t spent = MsSince(start);
      if (stopped() || spent + 100 > withinMs) return std::nullopt;
      const int delay = std::min<int>(kRoundMs[std::min(round, 1)], int(withinMs - spent));
      int error = 0;
      const Clock::time_point roundStart = Clock::now();
      UPNPDev* devices = upnpDiscoverDevices(kDevices, delay, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error, 0);
      if (!devices) {
        // A search that could not be sent (no route for it) ends at once: the round's time is
        // waited all the same, not spent searching again and again.
        while (MsSince(roundStart) < uint32_t(delay) && !stopped())
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      const int igd = UPNP_GetValidIGD(devices, &urls_, &data_, lan_, sizeof lan_);
      freeUPNPDevlist(devices);
      if (igd == 1 || igd == 2) {
        found_ = true;
      } else if (igd != 0) {
        FreeUPNPUrls(&urls_);
      }
    }
    char outside[40] = "";
    if (UPNP_GetExternalIPAddress(urls_.controlURL, data_.first.servicetype, outside) != UPNPCOMMAND_SUCCESS) outside[0] = '\0';
    return std::string(outside);
  }

  MappingAnswer Map(uint16_t internal, uint16_t external, uint32_t leaseSeconds) override {
    char outsidePort[8], insidePort[8], lease[16];
    std::snprintf(outsidePort, sizeof outsidePort, "%u", unsigned(external));
    std::snprintf(insidePort, sizeof insidePort, "%u", unsigned(internal));
    std::snprintf(lease, sizeof lease, "%u", unsigned(leaseSeconds));
    const int r = UPNP_AddPortMapping(urls_.controlURL, data_.first.servicetype, outsidePort, insidePort, lan_, "Brastelon",
                                      "UDP", nullptr, lease);
    MappingAnswer answer;
    if (r == UPNPCOMMAND_SUCCESS) {
      answer.What = MappingAnswer::kGranted;
      answer.ExternalPort = external;
      answer.LeaseSeconds = leaseSeconds;
    } else if (r == 718) {  // ConflictInMappingEntry
      answer.What = MappingAnswer::kPortTaken;
    } else if (r == 725) {  // OnlyPermanentLeasesSupported
      answer.What = MappingAnswer::kPermanentOnly;
    } else {
      answer.Detail = "error " + std::to_string(r) + ", " + strupnperror(r);
    }
    return answer;
  }

  void Unmap(uint16_t, uint16_t external) override {
    char outsidePort[8];
    std::snprintf(outsidePort, sizeof outsidePort, "%u", unsigned(external));
    UPNP_DeletePortMapping(urls_.controlURL, data_.first.servicetype, outsidePort, "UDP", nullptr);
  }

 private:
  UPNPUrls urls_{};
  IGDdatas data_{};
  char lan_[64] = "";
  bool found_ = false;
};

class NatPmpWay : public RouterWay {
 public:
  ~NatPmpWay() override {
    if (open_) closenatpmp(&pmp_);
  }
  const char* Name() const override { return "NAT-PMP"; }

  std::optional<std::string> Find(uint32_t withinMs, const std::function<bool()>& stopped) override {
    if (initnatpmp(&pmp_, 0, 0) != 0) return std::nullopt;  // no default gateway
    open_ = true;
    natpmpresp_t response{};
    if (sendpublicaddressrequest(&pmp_) < 0 || Answer(response, withinMs, stopped) != 0) return std::nullopt;
    char outside[INET_ADDRSTRLEN] = "";
    if (!inet_ntop(AF_INET, &response.pnu.publicaddress.addr, outside, sizeof outside)) outside[0] = '\0';
    return std::string(outside);
  }

  MappingAnswer Map(uint16_t internal, uint16_t external, uint32_t leaseSeconds) override {
    MappingAnswer answer;
    natpmpresp_t response{};
    if (sendnewportmappingrequest(&pmp_, NATPMP_PROTOCOL_UDP, internal, external, leaseSeconds) < 0) {
      answer.Detail = "cannot be sent";
      return answer;
    }
    const int r = Answer(response, kAnswerMs, [] { return false; });
    if (r == 0) {
      // The router names the outside port it gives, another than the one asked for where that one
      // forwards to another machine.
      answer.What = MappingAnswer::kGranted;
      answer.ExternalPort = response.pnu.newportmapping.mappedpublicport;
      answer.LeaseSeconds = response.pnu.newportmapping.lifetime;
    } else {
      answer.Detail = r == NATPMP_TRYAGAIN ? "no answer" : "error " + std::to_string(r);
    }
    return answer;
  }

  void Unmap(uint16_t internal, uint16_t) override {
    // A lifetime of 0 removes it; the outside port is sent as 0, as the protocol wants.
    natpmpresp_t response{};
    if (sendnewportmappingrequest(&pmp_, NATPMP_PROTOCOL_UDP, internal, 0, 0) >= 0)
      Answer(response, kRemoveAnswerMs, [] { return false; });
  }

 private:
  static constexpr uint32_t kAnswerMs = 2000, kRemoveAnswerMs = 500;

  // The answer to the request sent, libnatpmp's own retries in between, for at most withinMs.
  int Answer(natpmpresp_t& response, uint32_t withinMs, const std::function<bool()>& stopped) {
    const Clock::time_point start = Clock::now();
    for (;;) {
      const int r = readnatpmpresponseorretry(&pmp_, &response);
      if (r != NATPMP_TRYAGAIN) return r;
      const uint32_t spent = MsSince(start);
      if (spent >= withinMs || stopped()) return NATPMP_TRYAGAIN;
      timeval retry{};
      int waitMs = 100;
      if (getnatpmprequesttimeout(&pmp_, &retry) == 0)
        waitMs = int(std::clamp<long>(retry.tv_sec * 1000 + retry.tv_usec / 1000, 0, 100));
      waitMs = std::min<int>(waitMs, int(withinMs - spent));
      pollfd ready{pmp_.s, POLLIN, 0};
      ::poll(&ready, 1, waitMs);
    }
  }

  natpmp_t pmp_{};
  bool open_ = false;
};

}  // namespace

std::vector<std::unique_ptr<RouterWay>> RouterWaysOfThisMachine() {
  std::vector<std::unique_ptr<RouterWay>> ways;
  ways.push_back(std::make_unique<NatPmpWay>());
  ways.push_back(std::make_unique<UpnpWay>());
  return ways;
}

}  // namespace brastelon
