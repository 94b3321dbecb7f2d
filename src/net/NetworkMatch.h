#pragma once
// A network match on the form's screen: the host's waiting screen or the guest's connecting one,
// then a two-player match at the host's picture size with the host on the left paddle and the
// guest on the right, each steering with either set of keys or a joystick. The form's own match,
// its resolution and its display are left as they were, and come back when the network match ends.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/CommandLine.h"
#include "app/Form1.h"
#include "net/Replay.h"
#include "net/Rollback.h"
#include "platform/base/messages.h"
#include "platform/network/transport.h"

namespace brastelon {

struct NetworkSetup {
  bool Host = true;
  std::string Address;  // the host's, for a guest
  uint16_t Port = kDefaultMatchPort;
  std::string Code;     // the match code the host gives and the guest brings, plain (net/MatchCode.h)
  std::string Version;
  std::vector<std::string> LocalAddresses;  // shown on the host's waiting screen
  // With --internet, what the host's waiting screen says of the router's answer (lines).
  std::function<std::vector<std::string>()> InternetLines;
  std::string RecordPath;                   // the match's replay goes here at its end, when given
  std::string DivergedReplayPath;           // where a match the two games disagree on is saved
  std::function<uint32_t()> Clock;          // milliseconds
  std::function<uint64_t()> NewSeed;        // the host's seed for the match
};

// The texts a network match ends with.
inline constexpr const char* kLeftText = messages::kOtherPlayerLeft;
inline constexpr const char* kLostText = messages::kConnectionLost;

// What a side's messages are silent for before the connection counts as lost, and how long a guest
// waits for any answer.
inline constexpr uint32_t kSilenceMs = 5000;
inline constexpr uint32_t kJoinWaitMs = 10000;
// How long a host keeps a connection that has not sent its join: an honest guest's join, sent as
// soon as its connection stands, comes in well within it even at a 200 ms round trip with a tenth
// of the datagrams lost (ENet sends it again after about 0.8 s, 1.5 s and 3 s).
inline constexpr uint32_t kJoinDeadlineMs = 6000;
// How long the other side may be silent, or the match stand still, before the screen says that it
// waits for the other player (messages come every frame).
inline constexpr uint32_t kQuietMs = 200;
// How long a message that ends a match stays on the screen.
inline constexpr uint32_t kNoticeMs = 4000;

class NetworkMatch : public MatchDriver {
 public:
  NetworkMatch(std::unique_ptr<Transport> transport, NetworkSetup setup);
  // The form's match screen shows the network match from now on.
  void Start(TForm1& form);
  // Answers the network; called at every pass of the message loop, the window in front or not.
  void Service(TForm1& form, bool active);
  // How long the loop may wait before Service is due again (ms).
  int WaitMs() const { return over_ ? -1 : 4; }
  void Frame(TForm1& form) override;
  // Escape, or the game closing: the other side is told, the recording saved.
  void Left(TForm1& form) override;

  // A guest's join that could not start a match (the program then ends with status 1).
  bool Failed() const { return failed_; }
  bool Over() const { return over_; }
  bool Playing() const { return session_.has_value() && ending_.empty(); }
  const RollbackSession* Session() const { return session_ ? &*session_ : nullptr; }
  // Why the match ended, once it has.
  const std::string& Ending() const { return ending_; }

 private:
  void Handle(TForm1& form, const TransportEvent& e);
  void HandleMessage(TForm1& form, uint32_t peer, const Message& m);
  void StartMatch(TForm1& form, int width, int height, uint64_t seed);
  void Send(uint32_t peer, const Message& m, bool reliable);
  void SendInputs(bool away);
  void Step(TForm1& form);
  void End(TForm1& form, const std::string& why);
  void Fail(TForm1& form, const std::string& why);
  void DrawLines(TForm1& form, const std::vector<std::string>& lines);
  void LogConfirmed();
  void Close();
  // Saves the match's log at `path` when there is one to save: false when it could not be (said in
  // a dialog).
  bool SaveLog(TForm1& form, const std::string& path);

  std::unique_ptr<Transport> transport_;
  NetworkSetup setup_;
  uint32_t startedMs_ = 0;
  std::optional<uint32_t> guest_;  // the host's guest, once welcomed
  std::map<uint32_t, uint32_t> joining_;  // a host's connections yet to join, with when they came
  std::optional<RollbackSession> session_;
  std::optional<MatchPacer> pacer_;
  std::optional<ReplayLog> log_;
  MatchSizes sizes_;
  uint32_t logged_ = 0;
  uint32_t lastHeardMs_ = 0;
  uint32_t lastSentMs_ = 0;
  uint32_t lastSteppedMs_ = 0;  // when the match last went a frame on
  bool peerAway_ = false;
  bool wasActive_ = true;
  int localWidth_ = 0, localHeight_ = 0;
  std::string ending_;
  uint32_t endedMs_ = 0;
  bool failed_ = false;
  bool over_ = false;
};

}  // namespace brastelon
