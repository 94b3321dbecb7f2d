#pragma once
// The platform's network: a network match's connections on ENet over UDP (IPv4; Debian's ENet
// has no IPv6).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/network/transport.h"

namespace brastelon {

// The match's code keys the check that every datagram of the match carries, so that a datagram of
// anyone without the code is dropped on arrival. Given before HostOnPort or JoinAt; the process's
// one key.
void UseMatchCode(const std::string& code);
// The check the match's key gives these bytes of a datagram, its own check's four bytes holding 0
// (as a datagram to a host that has no connection for it yet): the network fuzzer's way past the
// check, to what lies behind it.
uint32_t DatagramCheck(const uint8_t* bytes, std::size_t size);
// A number below `below` from the system's source of secure randomness (the match code's).
uint32_t SecureRandom(uint32_t below);

// Listens on every address at `port` (0: a free one, which `bound` is told) for one guest, with a
// spare connection to tell a second one that the match is full; a peer's packets are at most
// `largestPacket` bytes. Null with `error` set when the port cannot be had.
std::unique_ptr<Transport> HostOnPort(uint16_t port, std::size_t largestPacket, std::string& error,
                                      uint16_t* bound = nullptr);
// Connects to `host` (a name or an IPv4 address) at `port`; the connection is peer 0. Null with
// `error` set when the name cannot be resolved.
std::unique_ptr<Transport> JoinAt(const std::string& host, uint16_t port, std::size_t largestPacket, std::string& error);
// This machine's IPv4 addresses: those of its networks first, loopback last.
std::vector<std::string> LocalAddresses();

}  // namespace brastelon
