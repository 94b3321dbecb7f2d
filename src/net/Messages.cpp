/*
 * Turns a network message into bytes and back. Both directions lead with one kind byte and write
 * numbers low byte first. Encode checks no ranges; Decode reads the same fields in the same order
 * and refuses the whole message on a wrong size or value. A field added to one therefore needs the
 * same place in the other, and kLargestMessage must grow if it belongs to the inputs.
 */
#include "net/Messages.h"

#include "net/Replay.h"
#include "platform/base/messages.h"

namespace brastelon {

namespace {

constexpr std::size_t kLongestVersion = 32;

struct Writer {
  std::vector<uint8_t> out;
  // Low byte first: Put(0x0102, 2) appends 02, then 01. Bits above the given byte count are
  // dropped.
  void Put(uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
  }
};

struct Reader {
  std::span<const uint8_t> in;
  std::size_t at = 0;
  // Once false it stays false and each later Take gives 0, so Decode can read on and ask once,
  // through Done.
  bool ok = true;
  uint64_t Take(int bytes) {
    if (!ok || at + std::size_t(bytes) > in.size()) {
      ok = false;
      return 0;
    }
    uint64_t v = 0;
    // Widened to 64 bits before the shift, since a byte promoted to int cannot be shifted by 32 or
    // more.
    for (int i = 0; i < bytes; ++i) v |= uint64_t(in[at++]) << (8 * i);
    return v;
  }
  // Bytes left over fail too, so a valid message with one byte added is refused.
  bool Done() const { return ok && at == in.size(); }
};

}  // namespace

std::vector<uint8_t> Encode(const Message& m) {
  Writer w;
  w.Put(uint8_t(m.Kind), 1);
  switch (m.Kind) {
    case MessageKind::kInputs: {
      const InputMessage& i = m.Inputs;
      w.Put(i.First, 4);
      w.Put(i.Controls.size(), 1);
      for (uint8_t c : i.Controls) w.Put(c, 1);
      w.Put(i.Received, 4);
      w.Put(uint32_t(i.Lead), 4);
      w.Put(i.DigestFrame, 4);
      w.Put(i.Digest, 8);
      w.Put(i.Away ? 1 : 0, 1);
      break;
    }
    case MessageKind::kJoin:
      w.Put(m.Join.Version.size(), 1);
      for (char c : m.Join.Version) w.Put(uint8_t(c), 1);
      w.Put(m.Join.Code, 4);
      break;
    case MessageKind::kWelcome:
      w.Put(m.Welcome.Width, 2);
      w.Put(m.Welcome.Height, 2);
      w.Put(m.Welcome.Seed, 8);
      break;
    case MessageKind::kRefusal:
      w.Put(uint8_t(m.Refused), 1);
      break;
    case MessageKind::kLeave:
      break;
  }
  return w.out;
}

std::optional<Message> Decode(std::span<const uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > kLargestMessage) return std::nullopt;
  Reader r{bytes};
  Message m;
  m.Kind = MessageKind(r.Take(1));
  switch (m.Kind) {
    case MessageKind::kInputs: {
      InputMessage& i = m.Inputs;
      i.First = uint32_t(r.Take(4));
      const std::size_t count = std::size_t(r.Take(1));
      // Checked before the loop, so a count byte of 33 is refused before any controls are stored.
      if (count > std::size_t(kMaxInputsInMessage)) return std::nullopt;
      for (std::size_t n = 0; n < count; ++n) {
        const uint8_t c = uint8_t(r.Take(1));
        if (c & ~kAllControls) return std::nullopt;
        i.Controls.push_back(c);
      }
      i.Received = uint32_t(r.Take(4));
      i.Lead = int32_t(uint32_t(r.Take(4)));
      i.DigestFrame = uint32_t(r.Take(4));
      i.Digest = r.Take(8);
      const uint64_t away = r.Take(1);
      if (away > 1) return std::nullopt;
      i.Away = away == 1;
      break;
    }
    case MessageKind::kJoin: {
      const std::size_t size = std::size_t(r.Take(1));
      if (size > kLongestVersion) return std::nullopt;
      for (std::size_t n = 0; n < size; ++n) m.Join.Version.push_back(char(r.Take(1)));
      m.Join.Code = uint32_t(r.Take(4));
      break;
    }
    case MessageKind::kWelcome:
      m.Welcome.Width = uint16_t(r.Take(2));
      m.Welcome.Height = uint16_t(r.Take(2));
      m.Welcome.Seed = r.Take(8);
      // A guest sets its display to this size, so only the sizes a match is played at pass.
      if (r.ok && !IsMatchPictureSize(m.Welcome.Width, m.Welcome.Height)) return std::nullopt;
      break;
    case MessageKind::kRefusal: {
      const uint64_t why = r.Take(1);
      // A missing byte reads as 0 and is refused here as well.
      if (why < 1 || why > 3) return std::nullopt;
      m.Refused = Refusal(why);
      break;
    }
    case MessageKind::kLeave:
      break;
    default:
      return std::nullopt;
  }
  if (!r.Done()) return std::nullopt;
  return m;
}

std::string RefusalText(Refusal r) {
  switch (r) {
    case Refusal::kWrongCode:
      return messages::kWrongCode;
    case Refusal::kOtherVersion:
      return messages::kOtherVersion;
    case Refusal::kMatchFull:
      return messages::kMatchFull;
  }
  return "";
}

}  // namespace brastelon
