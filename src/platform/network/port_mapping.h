#pragma once
// The hosted match's port forwarded by the local network's router, asked for only with --internet:
// through UPnP IGD and NAT-PMP at once, each in a thread of its own, so that nothing the game draws
// waits on a router. The mapping has a lease that is renewed at half its time, and is removed when
// the match or the game ends (a crash leaves a lease that runs out).
//
// The ways of asking are behind RouterWay: the platform's real ones (miniupnpc, libnatpmp, whose
// headers stay in their own files) or, in tests, a router in the test's own process.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brastelon {

// What a router said to a request for a mapping.
struct MappingAnswer {
  enum Kind {
    kGranted,        // forwarded: ExternalPort (perhaps not the one asked for) for LeaseSeconds (0: for good)
    kPortTaken,      // that outside port forwards to another machine already (UPnP 718)
    kPermanentOnly,  // the router keeps only mappings without a lease (UPnP 725)
    kRefused,        // any other refusal, or no answer: Detail says which
  } What = kRefused;
  uint16_t ExternalPort = 0;
  uint32_t LeaseSeconds = 0;
  std::string Detail;
};

// One way of asking the router. Each call may block, for a bounded time; one thread calls them.
class RouterWay {
 public:
  virtual ~RouterWay() = default;
  virtual const char* Name() const = 0;  // "UPnP" or "NAT-PMP"
  // Looks for the router for at most withinMs (or until `stopped` says so): its outside address
  // ("" when it reports none), or nothing when no router answered.
  virtual std::optional<std::string> Find(uint32_t withinMs, const std::function<bool()>& stopped) = 0;
  // Asks that the router's UDP port `external` forward to this machine's `internal`, for
  // leaseSeconds (0: for good). Asked again with the same ports, it renews the lease.
  virtual MappingAnswer Map(uint16_t internal, uint16_t external, uint32_t leaseSeconds) = 0;
  // Removes the mapping (its answer is not waited for long).
  virtual void Unmap(uint16_t internal, uint16_t external) = 0;
};

// Whether an IPv4 address in dotted form is one the internet reaches: not private (RFC 1918), not
// a provider's shared range (100.64.0.0/10), loopback, link-local, documentation, benchmarking,
// multicast or reserved space, nor 0.0.0.0/8.
bool IsPublicIPv4(const std::string& address);

struct PortMappingSettings {
  uint16_t InternalPort = 0;
  std::string LocalAddress;   // this machine's address on its network, named in the advice
  uint32_t LeaseSeconds = 3600;
  uint32_t FindMs = 2000;     // how long each way looks for the router
  int PortTries = 8;          // outside ports tried, from InternalPort up, when one is taken
};

// How far the match reaches, as the mapper knows it.
struct InternetReach {
  enum Kind { kAsking, kReachable, kUnreachable } What = kAsking;
  std::string Address;   // kReachable: the router's outside address and the port it forwards
  uint16_t Port = 0;
  std::string Way;       // the way that got it: "UPnP" or "NAT-PMP"
  bool Permanent = false;
  std::string Why;       // kUnreachable: one line, what would help included
};

class PortMapper {
 public:
  PortMapper(std::vector<std::unique_ptr<RouterWay>> ways, PortMappingSettings settings);
  // As Close(kCloseMs).
  ~PortMapper();
  PortMapper(const PortMapper&) = delete;
  PortMapper& operator=(const PortMapper&) = delete;

  InternetReach Reach() const;
  // The match has ended: the mapping is removed, not waited for.
  void Release();
  // Releases, then waits at most waitMs for the removal to be sent; what is not done by then is
  // left to the lease.
  void Close(uint32_t waitMs);

  static constexpr uint32_t kCloseMs = 1000;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

// The platform's ways: UPnP IGD (miniupnpc) and NAT-PMP (libnatpmp). BRASTELON_TEST_LEASE_SECONDS
// in the environment sets a shorter lease, for the tests that see it renewed.
std::vector<std::unique_ptr<RouterWay>> RouterWaysOfThisMachine();
// The lease asked for: 3600 s, or that of BRASTELON_TEST_LEASE_SECONDS (1 to 3600).
uint32_t MappingLeaseSeconds();

}  // namespace brastelon
