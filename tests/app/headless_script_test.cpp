#include "app/headless_script.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace kalvoro {
namespace {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome RunScript(const std::string& script) {
  std::ostringstream out;
  std::ostringstream err;
  std::istringstream in(script);
  HeadlessScript runner(out, err);
  const int status = runner.Run(in);
  return Outcome{status, out.str(), err.str()};
}

TEST(HeadlessScriptTest, EvalPrintsKindAndText) {
  const Outcome outcome = RunScript("eval 1+2\neval 7%3\neval 1/0\neval x\neval \n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out,
            "{\"kind\":\"Double\",\"text\":\"3\"}\n"
            "{\"kind\":\"Long\",\"text\":\"1\"}\n"
            "{\"kind\":\"Null\",\"text\":\"\"}\n"
            "{\"kind\":\"Integer\",\"text\":\"0\"}\n"
            "{\"kind\":\"Null\",\"text\":\"\"}\n");
}

TEST(HeadlessScriptTest, EvalTakesEverythingAfterTheSpace) {
  EXPECT_EQ(RunScript("eval  1\r\n").out, "{\"kind\":\"Null\",\"text\":\"\"}\n");
}

TEST(HeadlessScriptTest, TraceIsOneJsonStringNewestFirst) {
  const Outcome outcome = RunScript("eval 1+2\ntrace\n");
  EXPECT_EQ(outcome.out,
            "{\"kind\":\"Double\",\"text\":\"3\"}\n"
            "\"\\r\\n3 : 2 : 2\\r\\n2 : 2 : 1\\r\\n1 : 1 : 1+2\\r\\n\"\n");
}

TEST(HeadlessScriptTest, TraceEscapesWhatJsonCannotHoldAsIs) {
  const Outcome outcome = RunScript("eval \"\\\x01\xE3\x81\x82\xF0\x9F\x98\x80\ntrace\n");
  const std::string trace = outcome.out.substr(outcome.out.find('\n') + 1);
  EXPECT_EQ(trace, "\"\\r\\n1 : 1 : \\\"\\\\\\u0001\xE3\x81\x82\xF0\x9F\x98\x80\\r\\n\"\n");
}

TEST(HeadlessScriptTest, VarsListsAll256Entries) {
  const Outcome outcome = RunScript("vars\n");
  ASSERT_EQ(outcome.status, 0);
  const std::string& out = outcome.out;
  EXPECT_EQ(out.rfind("[{\"name\":\"ans\",\"kind\":\"Integer\",\"text\":\"0\"},"
                      "{\"name\":\"pi\",\"kind\":\"Double\",\"text\":\"3.141592654\"},"
                      "{\"name\":\"\",\"kind\":\"Integer\",\"text\":\"0\"},",
                      0),
            0u);
  std::size_t objects = 0;
  for (std::size_t at = out.find("{\"name\""); at != std::string::npos;
       at = out.find("{\"name\"", at + 1)) {
    ++objects;
  }
  EXPECT_EQ(objects, 256u);
  EXPECT_EQ(out.substr(out.size() - 2), "]\n");
}

TEST(HeadlessScriptTest, BlankLinesAndCommentsAreSkipped) {
  const Outcome outcome = RunScript("\n   \n# eval 1\neval 2\n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "{\"kind\":\"Double\",\"text\":\"2\"}\n");
}

struct BadLine {
  std::string script;
  std::string message;
};

class HeadlessScriptErrors : public ::testing::TestWithParam<BadLine> {};

// A bad line stops the script with status 2 and a message naming the line.
TEST_P(HeadlessScriptErrors, StopAtTheBadLine) {
  const Outcome outcome = RunScript(GetParam().script);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, GetParam().message);
  EXPECT_EQ(outcome.out.find("\"text\":\"9\""), std::string::npos) << "nothing after it runs";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HeadlessScriptErrors,
    ::testing::Values(
        BadLine{"eval 1\nfrobnicate\neval 9\n",
                "kalvoro-headless: line 2: unknown command 'frobnicate'\n"},
        BadLine{"eval\neval 9\n", "kalvoro-headless: line 1: 'eval' needs a text: eval TEXT\n"},
        BadLine{"\n\nvars all\neval 9\n", "kalvoro-headless: line 3: 'vars' takes no argument\n"},
        BadLine{"trace x\n", "kalvoro-headless: line 1: 'trace' takes no argument\n"},
        BadLine{"eval \xC3\x28\neval 9\n",
                "kalvoro-headless: line 1: the line is not valid UTF-8\n"},
        BadLine{"EVAL 1\n", "kalvoro-headless: line 1: unknown command 'EVAL'\n"}));

}  // namespace
}  // namespace kalvoro
