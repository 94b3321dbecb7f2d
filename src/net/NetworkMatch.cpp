#include "net/NetworkMatch.h"

#include <cstdio>

#include "match/MatchFrame.h"
#include "net/MatchCode.h"
#include "menus/MenuDrawing.h"
#include "platform/base/errors.h"

namespace brastelon {

namespace {

constexpr uint32_t kHostPeer = 0;  // a guest's only connection
constexpr uint32_t kSendEveryMs = 16;

// The panel under the screen's lines: the menus' plain colour (raw 200) inside, the highlight
// band's colour over it as its edge, from this far in from either side.
constexpr TColor kPanelFill = 0x00401800;
constexpr TColor kPanelEdge = 0x00AC8D00;
constexpr int kPanelMargin = 24;

}  // namespace

NetworkMatch::NetworkMatch(std::unique_ptr<Transport> transport, NetworkSetup setup)
    : transport_(std::move(transport)), setup_(std::move(setup)) {}

// Keeps the display size before a match can change it, so that Left can put it back, and starts
// the clock for the guest's join wait.
void NetworkMatch::Start(TForm1& form) {
  startedMs_ = setup_.Clock();
  localWidth_ = form.DXDraw1.Display.Width;
  localHeight_ = form.DXDraw1.Display.Height;
  form.Driver = this;
  form.State.GameScreen = kMatchScreen;
}

void NetworkMatch::Send(uint32_t peer, const Message& m, bool reliable) {
  if (!transport_) return;
  const std::vector<uint8_t> bytes = Encode(m);
  transport_->Send(peer, bytes, reliable);
}

void NetworkMatch::SendInputs(bool away) {
  if (!session_) return;
  Message m;
  m.Kind = MessageKind::kInputs;
  m.Inputs = session_->Outgoing();
  m.Inputs.Away = away;
  Send(setup_.Host ? *guest_ : kHostPeer, m, false);
  if (transport_) transport_->Flush();
  lastSentMs_ = setup_.Clock();
}

void NetworkMatch::Service(TForm1& form, bool active) {
  if (over_ || !transport_) return;
  for (int i = 0; i < 256 && transport_; ++i) {  // a flood of events waits for the next pass
    TransportEvent e = transport_->Poll(0);
    if (e.What == TransportEvent::kNothing) break;
    Handle(form, e);
    if (over_) return;
  }
  if (!transport_) return;
  const uint32_t now = setup_.Clock();
  // A connection that does not join in time is dropped, its place free again.
  for (auto it = joining_.begin(); it != joining_.end();) {
    if (now - it->second < kJoinDeadlineMs) {
      ++it;
      continue;
    }
    transport_->Drop(it->first);
    it = joining_.erase(it);
  }
  if (!setup_.Host && !session_ && ending_.empty() && now - startedMs_ >= kJoinWaitMs)
    return Fail(form, Format(messages::kNobodyAnswered, setup_.Address.c_str(), unsigned(setup_.Port),
                             unsigned(kJoinWaitMs / 1000)));
  if (Playing()) {
    if (now - lastHeardMs_ >= kSilenceMs) return End(form, kLostText);
    // Away, this side steps no frames but keeps answering, so the other side waits for it.
    if (!active && now - lastSentMs_ >= kSendEveryMs) SendInputs(true);
    if (active && !wasActive_) pacer_.emplace(now - uint32_t(uint64_t(session_->Frame()) * 1000 / 60));
  }
  wasActive_ = active;
}

void NetworkMatch::Handle(TForm1& form, const TransportEvent& e) {
  switch (e.What) {
    case TransportEvent::kConnected:
      if (!setup_.Host) {
        Message join;
        join.Kind = MessageKind::kJoin;
        join.Join = {setup_.Version, MatchCodeMark(setup_.Code)};
        Send(kHostPeer, join, true);
      }
      // A host's guest is the first whose join is right; any other is told why when its join comes.
      if (setup_.Host) joining_[e.Peer] = setup_.Clock();
      break;
    case TransportEvent::kReceived: {
      const auto m = Decode(e.Bytes);
      if (m) HandleMessage(form, e.Peer, *m);  // anything else is not a message of this game: dropped
      break;
    }
    case TransportEvent::kDisconnected:
      joining_.erase(e.Peer);
      if (setup_.Host && guest_ && e.Peer == *guest_) {
        if (ending_.empty()) return End(form, kLostText);
      } else if (!setup_.Host) {
        if (session_ && ending_.empty()) return End(form, kLostText);
        if (!session_ && !failed_) return Fail(form, Format(messages::kHostClosed, setup_.Address.c_str()));
      }
      break;
    default:
      break;
  }
}

void NetworkMatch::HandleMessage(TForm1& form, uint32_t peer, const Message& m) {
  const bool fromGuest = setup_.Host && guest_ && peer == *guest_;
  if (setup_.Host && m.Kind == MessageKind::kJoin) {
    if (!joining_.erase(peer)) return;  // one join a connection
    Message answer;
    answer.Kind = MessageKind::kRefusal;
    if (guest_)
      answer.Refused = Refusal::kMatchFull;
    else if (m.Join.Version != setup_.Version)
      answer.Refused = Refusal::kOtherVersion;
    else if (m.Join.Code != MatchCodeMark(setup_.Code))
      answer.Refused = Refusal::kWrongCode;
    else
      answer.Kind = MessageKind::kWelcome;
    if (answer.Kind == MessageKind::kRefusal) {
      Send(peer, answer, true);
      transport_->Disconnect(peer);
      return;
    }
    guest_ = peer;
    const uint64_t seed = setup_.NewSeed();
    answer.Welcome = {uint16_t(form.DXDraw1.Display.Width), uint16_t(form.DXDraw1.Display.Height), seed};
    Send(peer, answer, true);
    transport_->Flush();
    StartMatch(form, form.DXDraw1.Display.Width, form.DXDraw1.Display.Height, seed);
    return;
  }
  if (!setup_.Host && m.Kind == MessageKind::kWelcome && !session_) {
    StartMatch(form, m.Welcome.Width, m.Welcome.Height, m.Welcome.Seed);
    return;
  }
  if (!setup_.Host && m.Kind == MessageKind::kRefusal && !session_) return Fail(form, RefusalText(m.Refused));
  if (!session_ || !ending_.empty() || (setup_.Host && !fromGuest)) return;
  if (m.Kind == MessageKind::kLeave) return End(form, kLeftText);
  if (m.Kind == MessageKind::kInputs) {
    session_->Receive(m.Inputs);
    peerAway_ = m.Inputs.Away;
    lastHeardMs_ = setup_.Clock();
  }
}

void NetworkMatch::StartMatch(TForm1& form, int width, int height, uint64_t seed) {
  ShowAt(form, width, height);
  sizes_ = SizesOf(form);
  session_.emplace(setup_.Host ? Side::kHost : Side::kGuest, sizes_, seed);
  const uint32_t now = setup_.Clock();
  pacer_.emplace(now);
  lastHeardMs_ = now;
  lastSteppedMs_ = now;
  log_.emplace(setup_.Version, width, height);
  log_->Seeded(seed);
}

void NetworkMatch::Step(TForm1& form) {
  const uint8_t own = OwnControls(HeldStates(form.DXInput1));
  const uint32_t due = pacer_->Due(setup_.Clock(), *session_);
  for (uint32_t n = 0; n < due && session_->CanStep(); ++n) {
    PlaySounds(form, session_->Step(own));
    pacer_->Stepped();
    lastSteppedMs_ = setup_.Clock();
  }
  SendInputs(false);
  LogConfirmed();
  if (session_->Diverged()) {
    // Only a replay that was written is said to be there.
    End(form, SaveLog(form, setup_.DivergedReplayPath) ? Format(messages::kMatchesDisagree, setup_.DivergedReplayPath.c_str())
                                                       : std::string(messages::kMatchesDisagreeNotSaved));
  }
}

void NetworkMatch::Frame(TForm1& form) {
  if (over_) return;
  Service(form, true);
  if (over_) return;
  if (!session_) {
    DrawMenuBackground(form, {});
    if (setup_.Host) {
      std::string addresses;
      for (const std::string& a : setup_.LocalAddresses) addresses += (addresses.empty() ? "" : ", ") + a;
      std::vector<std::string> lines = {"Waiting for the other player", "Addresses: " + addresses,
                                        "UDP port: " + std::to_string(setup_.Port), "Match code: " + ShownMatchCode(setup_.Code)};
      if (setup_.InternetLines) {
        const std::vector<std::string> internet = setup_.InternetLines();
        lines.insert(lines.end(), internet.begin(), internet.end());
      }
      lines.push_back("Escape: back to the main menu");
      DrawLines(form, lines);
    } else {
      DrawLines(form, {"Connecting to " + setup_.Address + ":" + std::to_string(setup_.Port), "Escape: back to the main menu"});
    }
    return;
  }
  if (ending_.empty()) Step(form);
  DrawMatch(form, session_->Match().State);
  const uint32_t now = setup_.Clock();
  if (!ending_.empty()) {
    DrawLines(form, {ending_});
    if (now - endedMs_ >= kNoticeMs) form.State.GameScreen = kMainMenuScreen;
  } else if (peerAway_) {
    DrawLines(form, {"The other player is away"});
  } else if (!session_->CanStep() || now - lastHeardMs_ >= kQuietMs || now - lastSteppedMs_ >= kQuietMs) {
    // Said whatever holds the match: the other side silent, too far behind, or the pace held back.
    DrawLines(form, {"Waiting for the other player"});
  }
}

void NetworkMatch::DrawLines(TForm1& form, const std::vector<std::string>& lines) {
  TCanvas& canvas = form.DXDraw1.Canvas();
  const int W = form.DXDraw1.Display.Width;
  canvas.Font.Name = "arial";
  canvas.Font.Size = 20;
  canvas.Font.Color = clWhite;
  // Each line within the picture, 40 pixels from either edge: a long one (a path) goes on in more.
  std::vector<std::string> shown;
  for (const std::string& line : lines) {
    for (std::string& part : LinesWithin(canvas, line, W - 80)) shown.push_back(std::move(part));
  }
  int y = form.DXDraw1.Display.Height / 2 - int(shown.size()) * 16;
  // The lines stand on a panel of the menus' plain colour, framed in the highlight band's, over
  // whatever is behind (the portrait, the match), so nothing passes over their text. The canvas's
  // pen and brush are the game's own between its screens: given back as they were.
  const TPen pen = canvas.Pen;
  const TBrush brush = canvas.Brush;
  canvas.Pen.Color = kPanelEdge;
  canvas.Brush.SetStyle(bsSolid);
  canvas.Brush.Color = kPanelFill;
  canvas.Rectangle(kPanelMargin, y - 12, W - kPanelMargin, y + int(shown.size()) * 32 + 12);
  canvas.Brush.SetStyle(bsClear);
  for (const std::string& line : shown) {
    canvas.TextOut(40, y, line);
    y += 32;
  }
  canvas.Pen = pen;
  canvas.Brush = brush;
  canvas.Release();
}

// The confirmed frames go into the match's log as both sides' input states.
void NetworkMatch::LogConfirmed() {
  // Only confirmed frames are written, because a later one may still be played again with other
  // controls. logged_ is the next frame to write, so with 3 confirmed, frames 0 to 2 go in, and a
  // repeated call adds none twice.
  for (; logged_ < session_->Confirmed(); ++logged_) {
    const auto c = session_->ControlsOf(logged_);
    log_->Frame(sizes_.Width, sizes_.Height, 1, NetworkFrame(c[0], c[1]));
    log_->FrameDone();
  }
}

bool NetworkMatch::SaveLog(TForm1& form, const std::string& path) {
  if (!log_ || path.empty()) return false;
  LogConfirmed();
  const std::string error = SaveReplay(path, *log_);
  if (!error.empty()) form.Application.ShowMessageText(error);
  return error.empty();
}

void NetworkMatch::End(TForm1& form, const std::string& why) {
  if (!ending_.empty()) return;
  ending_ = why;
  endedMs_ = setup_.Clock();
  std::fprintf(stderr, "Brastelon: %s\n", why.c_str());
  std::fflush(stderr);
  SaveLog(form, setup_.RecordPath);
  Close();
}

// The match's connections end and its socket closes: a host listens no more.
void NetworkMatch::Close() {
  if (!transport_) return;
  if (setup_.Host && guest_) transport_->Disconnect(*guest_);
  if (!setup_.Host) transport_->Disconnect(kHostPeer);
  transport_->Flush();
  transport_.reset();
}

void NetworkMatch::Fail(TForm1& form, const std::string& why) {
  failed_ = true;
  over_ = true;
  Close();
  form.Application.ShowMessageText(why);
  form.Close();
}

void NetworkMatch::Left(TForm1& form) {
  if (session_ && ending_.empty()) {
    // Escape: the other side is told, then the connection ends.
    Message leave;
    leave.Kind = MessageKind::kLeave;
    Send(setup_.Host ? *guest_ : kHostPeer, leave, true);
    SaveLog(form, setup_.RecordPath);
  }
  Close();
  over_ = true;
  if (!form.Closed()) ShowAt(form, localWidth_, localHeight_);
}

}  // namespace brastelon
