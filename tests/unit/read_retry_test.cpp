// The one retry rule every drive table, the trial read and the reader use.
#include "device/read_retry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TDriveOutcome Sense() {
  TDriveOutcome outcome;
  outcome.result = TDriveResult::Sense;
  outcome.sense_key = 3;
  return outcome;
}
TDriveOutcome System() { return TDriveOutcome::System(1117); }
TDriveOutcome Status() { return TDriveOutcome::Aspi(0x82); }
// The result is the same SystemError that System() gives. Only the refused flag tells the two
// apart, and it stops the retries even under AnyFailure.
TDriveOutcome Refused() {
  TDriveOutcome outcome = TDriveOutcome::System(50);
  outcome.refused = true;
  return outcome;
}
TDriveOutcome Abandoned() {
  TDriveOutcome outcome;
  outcome.result = TDriveResult::Abandoned;
  return outcome;
}
// A default outcome means success.
TDriveOutcome Done() { return {}; }

TEST(ReadRetry, AttemptsAsTheTableAndTheSettingAllow) {
  struct Case {
    const char* what;
    TRetryOn retry_on;
    int read_retries;
    // Most rows hold a spare Done() after the point where reading must stop, so one attempt too
    // many would change both the count and the result.
    std::vector<TDriveOutcome> answers;  // one per attempt, in order
    unsigned attempts;
    TDriveResult result;
  };
  const Case cases[] = {
      {"success after two failures", TRetryOn::AnyFailure, 3, {System(), Sense(), Done()}, 3, TDriveResult::Done},
      {"the setting bounds the attempts", TRetryOn::AnyFailure, 2, {System(), System(), Done()}, 2,
       TDriveResult::SystemError},
      {"a setting below 1 still reads once", TRetryOn::AnyFailure, 0, {System(), Done()}, 1,
       TDriveResult::SystemError},
      {"ASPI repeats only CHECK CONDITION", TRetryOn::SenseData, 5, {Sense(), Status(), Done()}, 2,
       TDriveResult::AspiStatus},
      {"ASPI gives up on a system-level failure at once", TRetryOn::SenseData, 5, {System(), Done()}, 1,
       TDriveResult::SystemError},
      {"a request never sent is not repeated", TRetryOn::AnyFailure, 5, {Refused(), Done()}, 1,
       TDriveResult::SystemError},
      {"an abandoned request is not repeated", TRetryOn::SenseData, 5, {Abandoned(), Done()}, 1,
       TDriveResult::Abandoned},
  };
  for (const Case& c : cases) {
    unsigned made = 0;
    // Each attempt takes the next answer, and at() throws if more attempts are made than answers
    // exist. The outcome returned is that of the last attempt.
    TDriveOutcome outcome = ReadWithRetries(c.retry_on, c.read_retries, [&] { return c.answers.at(made++); });
    EXPECT_EQ(made, c.attempts) << c.what;
    EXPECT_EQ(outcome.result, c.result) << c.what;
  }
}

// The second callable is asked whether to go on. It says yes after failures 1 and 2 and no after
// the third, so reading ends at 3 of the 10 allowed attempts and the last failure is returned.
TEST(ReadRetry, StopsWhenTheCallerNoLongerWantsTheData) {
  unsigned made = 0;
  unsigned asked = 0;
  TDriveOutcome outcome = ReadWithRetries(
      TRetryOn::AnyFailure, 10, [&] { ++made; return System(); }, [&] { return ++asked < 3; });
  EXPECT_EQ(made, 3u) << "asked after each failed attempt, before the next";
  EXPECT_EQ(outcome.result, TDriveResult::SystemError);
  made = asked = 0;
  // The comma expression counts the question and then answers true, so a stray call would show up
  // in asked.
  ReadWithRetries(TRetryOn::AnyFailure, 10, [&] { ++made; return Done(); }, [&] { return ++asked, true; });
  EXPECT_EQ(asked, 0u) << "a read that succeeded asks nothing";
}

}  // namespace
