// The network match's messages: each kind comes back as it was sent, and bytes that are not
// exactly one message (cut short, too long, a value out of its range) are refused whole.
#include <gtest/gtest.h>

#include "net/Messages.h"

namespace brastelon {
namespace {

std::vector<Message> Samples() {
  std::vector<Message> all(5);
  all[0].Kind = MessageKind::kInputs;
  all[0].Inputs = {70, std::vector<uint8_t>(kMaxInputsInMessage, kControlUp | kControlServe), 66, -3, 60, 0x1234567890abcdefu, true};
  all[1].Kind = MessageKind::kJoin;
  all[1].Join = {"1.0.0", 4711};
  all[2].Kind = MessageKind::kWelcome;
  all[2].Welcome = {800, 600, 99};
  all[3].Kind = MessageKind::kRefusal;
  all[3].Refused = Refusal::kMatchFull;
  all[4].Kind = MessageKind::kLeave;
  return all;
}

TEST(Messages, ComeBackAsSentAndNoneIsLargerThanTheLargest) {
  for (const Message& m : Samples()) {
    const std::vector<uint8_t> bytes = Encode(m);
    EXPECT_LE(bytes.size(), kLargestMessage);
    const auto back = Decode(bytes);
    ASSERT_TRUE(back) << int(m.Kind);
    EXPECT_EQ(back->Kind, m.Kind);
    EXPECT_EQ(back->Inputs, m.Inputs);
    EXPECT_EQ(back->Join, m.Join);
    EXPECT_EQ(back->Welcome, m.Welcome);
    EXPECT_EQ(back->Refused, m.Refused);
  }
  EXPECT_EQ(Encode(Samples()[0]).size(), kLargestMessage);
}

TEST(Messages, BytesThatAreNotExactlyOneMessageAreRefused) {
  const auto samples = Samples();
  for (const Message& m : samples) {
    std::vector<uint8_t> bytes = Encode(m);
    for (std::size_t cut = 0; cut < bytes.size(); ++cut)
      EXPECT_FALSE(Decode(std::span(bytes).first(cut))) << int(m.Kind) << " cut to " << cut;
    bytes.push_back(0);
    EXPECT_FALSE(Decode(bytes)) << int(m.Kind) << " with a byte more";
  }
  auto changed = [&](std::size_t which, std::size_t at, uint8_t value) {
    std::vector<uint8_t> bytes = Encode(samples[which]);
    bytes[at] = value;
    return Decode(bytes);
  };
  EXPECT_FALSE(changed(0, 0, 9));      // no such kind
  EXPECT_FALSE(changed(0, 5, 33));     // more frames than a message carries
  EXPECT_FALSE(changed(0, 6, 0x20));   // a control the paddle has not
  EXPECT_FALSE(changed(0, kLargestMessage - 1, 2));  // away is yes or no
  EXPECT_FALSE(changed(1, 1, 33));     // a version longer than any
  EXPECT_FALSE(changed(2, 1, 0x81));   // a picture size the game has not
  EXPECT_FALSE(changed(3, 1, 0));      // no such refusal
  EXPECT_FALSE(changed(3, 1, 4));
}

}  // namespace
}  // namespace brastelon
