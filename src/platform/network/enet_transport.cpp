#include "platform/network/enet_transport.h"

#include <enet/enet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <poll.h>
#include <sodium.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/base/errors.h"
#include "platform/base/messages.h"


namespace brastelon {

namespace {

// ENet's limits on what a peer may send (32 MiB by default): one packet is at most the largest
// message, and the packets received and not yet taken at most a second's worth of them (one only
// would drop the next behind it), so a flood neither grows the memory nor stalls a frame.
constexpr std::size_t kPacketsWaiting = 64;
// A guest, and room beside it: connections that have not joined yet (a second guest, told why it
// cannot join; one that never sends its join, dropped by the match) never fill the host, for no
// address holds more than two.
constexpr std::size_t kHostConnections = 8;
constexpr std::size_t kConnectionsPerAddress = 2;
// What one turn of reading may spend on datagrams that come to nothing (a stranger's flood, every
// one of them failing the check): the socket is read until empty, or this long.
constexpr auto kReadingAtMost = std::chrono::microseconds(2000);
// ENet ends a silent connection itself only after the match's own five seconds.
constexpr enet_uint32 kTimeoutMinimumMs = 7000, kTimeoutMaximumMs = 9000;
// A connection whose handshake is not finished (a CONNECT answered, the answer never acknowledged)
// holds its place no longer than a connection that does not join (the match's join deadline,
// 6 s), instead of ENet's 30 s.
constexpr enet_uint32 kHalfOpenMinimumMs = 3000, kHalfOpenMaximumMs = 6000;

bool InitialiseEnet() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = enet_initialize() == 0 && sodium_init() >= 0; });
  return ready;
}

// The match's key, made from its code: ENet's check has no context of its own, so the key is the
// process's (one match at a time).
unsigned char matchKey[crypto_shorthash_KEYBYTES];
bool keyed = false;

// ENet's check of a datagram: ENet writes it in the datagram's header and compares it on arrival
// before the datagram reaches a peer, computed over the whole datagram with the check's own four
// bytes holding the connection's number (0 for a connection's first datagram). Keyed by the
// match's code, it is a stranger's datagram that fails (a CONNECT, a DISCONNECT in the guest's
// name, a forged input), about 1 in 4·10^9 passing by chance.
enet_uint32 KeyedCheck(const ENetBuffer* buffers, size_t count) {
  unsigned char datagram[ENET_PROTOCOL_MAXIMUM_MTU];
  std::size_t size = 0;
  for (size_t i = 0; i < count; ++i) {
    if (buffers[i].dataLength > sizeof datagram - size) return 0;
    std::memcpy(datagram + size, buffers[i].data, buffers[i].dataLength);
    size += buffers[i].dataLength;
  }
  unsigned char check[crypto_shorthash_BYTES];
  crypto_shorthash(check, datagram, size, matchKey);
  enet_uint32 out;
  std::memcpy(&out, check, sizeof out);
  return out;
}

}  // namespace

uint32_t DatagramCheck(const uint8_t* bytes, std::size_t size) {
  ENetBuffer buffer;
  buffer.data = const_cast<uint8_t*>(bytes);
  buffer.dataLength = size;
  return KeyedCheck(&buffer, 1);
}

namespace {

// Every datagram of the host checked with the match's key; none waits long to be read.
ENetHost* Checked(ENetHost* host) {
  if (host) host->checksum = KeyedCheck;
  return host;
}

// Whether a datagram waits to be read on the host's socket.
bool DatagramWaiting(ENetHost* host) {
  pollfd p{host->socket, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

// Events kept for the game at the most; beyond them ENet keeps what comes (within its limits).
constexpr std::size_t kEventsKept = 256;

// A host's ENet, read by a thread of its own as soon as a datagram comes: a flood of strangers'
// datagrams (each dropped at its check) is read as fast as it comes, not only when the game's
// loop passes, which under a flood would leave the socket's queue full and the guest's datagrams
// lost behind the stranger's. One lock keeps ENet to one thread at a time.
class EnetTransport : public Transport {
 public:
  EnetTransport(ENetHost* host, std::size_t largestPacket) : host_(host) {
    host_->maximumPacketSize = largestPacket;
    host_->maximumWaitingData = kPacketsWaiting * largestPacket;
    reader_ = std::thread([this] { Read(); });
  }
  ~EnetTransport() override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    reader_.join();
    enet_host_flush(host_);
    enet_host_destroy(host_);
  }

  // Starts a connection to `address`, as peer 0.
  bool Connect(const ENetAddress& address) {
    const std::lock_guard<std::mutex> lock(mutex_);
    return enet_host_connect(host_, &address, 1, 0) != nullptr;
  }

  TransportEvent Poll(uint32_t waitMs) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (events_.empty()) Service();
    if (events_.empty() && waitMs > 0)
      arrived_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return !events_.empty(); });
    if (events_.empty()) return {};
    TransportEvent out = std::move(events_.front());
    events_.pop_front();
    return out;
  }

  void Send(uint32_t peer, std::span<const uint8_t> bytes, bool reliable) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (peer >= host_->peerCount) return;
    ENetPacket* packet =
        enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
    if (!packet) return;
    if (enet_peer_send(&host_->peers[peer], 0, packet) < 0) enet_packet_destroy(packet);
  }

  void Disconnect(uint32_t peer) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (peer < host_->peerCount) enet_peer_disconnect_later(&host_->peers[peer], 0);
  }

  void Drop(uint32_t peer) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (peer < host_->peerCount) enet_peer_disconnect_now(&host_->peers[peer], 0);
  }

  void Flush() override {
    const std::lock_guard<std::mutex> lock(mutex_);
    enet_host_flush(host_);
  }
  TransportTraffic Sent() const override {
    const std::lock_guard<std::mutex> lock(mutex_);
    return {host_->totalSentData, host_->totalSentPackets};
  }

 private:
  // The reading thread: whenever a datagram waits (or every few milliseconds, for ENet's own
  // resends and pings), ENet reads and answers; the lock is let go between turns.
  void Read() {
    for (;;) {
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) return;
        Service();
      }
      pollfd p{host_->socket, POLLIN, 0};
      ::poll(&p, 1, 5);
    }
  }

  // ENet reads at most 256 datagrams a call: called again while more wait, within a time.
  void Service() {
    const auto until = std::chrono::steady_clock::now() + kReadingAtMost;
    ENetEvent e;
    while (events_.size() < kEventsKept) {
      const int got = enet_host_service(host_, &e, 0);
      for (std::size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer& peer = host_->peers[i];
        if (peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT && peer.timeoutMaximum != kHalfOpenMaximumMs)
          enet_peer_timeout(&peer, 0, kHalfOpenMinimumMs, kHalfOpenMaximumMs);
      }
      if (got > 0) {
        Keep(e);
        continue;
      }
      if (got < 0 || !DatagramWaiting(host_) || std::chrono::steady_clock::now() >= until) break;
    }
  }

  void Keep(const ENetEvent& e) {
    TransportEvent out;
    out.Peer = uint32_t(e.peer - host_->peers);
    switch (e.type) {
      case ENET_EVENT_TYPE_CONNECT:
        enet_peer_timeout(e.peer, 0, kTimeoutMinimumMs, kTimeoutMaximumMs);
        out.What = TransportEvent::kConnected;
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        out.What = TransportEvent::kReceived;
        out.Bytes.assign(e.packet->data, e.packet->data + e.packet->dataLength);
        enet_packet_destroy(e.packet);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        out.What = TransportEvent::kDisconnected;
        break;
      default:
        return;
    }
    events_.push_back(std::move(out));
    arrived_.notify_one();
  }

  ENetHost* host_;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<TransportEvent> events_;
  bool stop_ = false;
  std::thread reader_;
};

}  // namespace

std::unique_ptr<Transport> HostOnPort(uint16_t port, std::size_t largestPacket, std::string& error, uint16_t* bound) {
  if (!InitialiseEnet() || !keyed) {
    error = Format(messages::kNoNetwork, keyed ? "ENet did not start" : "no match code keys its datagrams");
    return nullptr;
  }
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  address.port = port;
  ENetHost* host = Checked(enet_host_create(&address, kHostConnections, 1, 0, 0));
  if (!host) {
    error = Format(messages::kCannotHost, unsigned(port));
    return nullptr;
  }
  host->duplicatePeers = kConnectionsPerAddress;
  ENetAddress local{};
  if (bound && enet_socket_get_address(host->socket, &local) == 0) *bound = local.port;
  return std::make_unique<EnetTransport>(host, largestPacket);
}

std::unique_ptr<Transport> JoinAt(const std::string& name, uint16_t port, std::size_t largestPacket, std::string& error) {
  if (!InitialiseEnet() || !keyed) {
    error = Format(messages::kNoNetwork, keyed ? "ENet did not start" : "no match code keys its datagrams");
    return nullptr;
  }
  ENetAddress address{};
  if (enet_address_set_host(&address, name.c_str()) != 0) {
    error = Format(messages::kUnknownHost, name.c_str());
    return nullptr;
  }
  address.port = port;
  ENetHost* host = Checked(enet_host_create(nullptr, 1, 1, 0, 0));
  if (!host) {
    error = Format(messages::kNoNetwork, "no UDP socket");
    return nullptr;
  }
  auto transport = std::make_unique<EnetTransport>(host, largestPacket);
  if (!transport->Connect(address)) {
    error = Format(messages::kNoNetwork, "no connection could be started");
    return nullptr;
  }
  return transport;
}

void UseMatchCode(const std::string& code) {
  static constexpr unsigned char kContext[] = "Brastelon match datagrams";
  crypto_generichash(matchKey, sizeof matchKey, reinterpret_cast<const unsigned char*>(code.data()), code.size(),
                     kContext, sizeof kContext - 1);
  keyed = true;
}

uint32_t SecureRandom(uint32_t below) {
  if (!InitialiseEnet()) throw std::runtime_error("no secure random numbers: libsodium did not start");
  return randombytes_uniform(below);
}

std::vector<std::string> LocalAddresses() {
  std::vector<std::string> lan, loopback;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) == 0) {
    for (ifaddrs* i = list; i; i = i->ifa_next) {
      if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
      char text[INET_ADDRSTRLEN];
      const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
      if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
      (ntohl(in->sin_addr.s_addr) >> 24 == 127 ? loopback : lan).push_back(text);
    }
    freeifaddrs(list);
  }
  lan.insert(lan.end(), loopback.begin(), loopback.end());
  if (lan.empty()) lan.push_back("127.0.0.1");
  return lan;
}

}  // namespace brastelon
