/*
 * Runs the MatchView overload of ComputerMove on the form's match through FormMatch.
 */
#include "match/Computer.h"

#include "match/MatchFrame.h"
#include "match/MatchRules.h"

namespace brastelon {

void ComputerMove(TForm1& Form1) {
  FormMatch(Form1, [](MatchView& m) { ComputerMove(m); });
}

}  // namespace brastelon
