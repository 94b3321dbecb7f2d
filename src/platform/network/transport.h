#pragma once
// The network as a network match sees it: connections to peers that carry messages as datagrams,
// some of them delivered reliably. The platform gives the real one (on ENet over UDP,
// enet_transport.h); tests give their own.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brastelon {

struct TransportEvent {
  enum Kind { kNothing, kConnected, kReceived, kDisconnected } What = kNothing;
  uint32_t Peer = 0;  // the connection's number
  std::vector<uint8_t> Bytes;
};

// What a transport sent, all told: its bytes (the transport's own headers in, not UDP's and IP's)
// and its datagrams.
struct TransportTraffic {
  uint64_t Bytes = 0;
  uint64_t Datagrams = 0;
};

class Transport {
 public:
  virtual ~Transport() = default;
  // The next event, waiting at most waitMs for one.
  virtual TransportEvent Poll(uint32_t waitMs) = 0;
  virtual void Send(uint32_t peer, std::span<const uint8_t> bytes, bool reliable) = 0;
  // Ends a connection once what was sent reliably has gone out.
  virtual void Disconnect(uint32_t peer) = 0;
  // Ends a connection at once, its place free for another.
  virtual void Drop(uint32_t peer) { Disconnect(peer); }
  // Sends what waits to be sent now.
  virtual void Flush() = 0;
  virtual TransportTraffic Sent() const { return {}; }
};

}  // namespace brastelon
