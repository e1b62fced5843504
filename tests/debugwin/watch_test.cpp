#include "debugwin/watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/trace.h"

namespace kalvoro {
namespace {

// Records what the debug window's host is told, in order.
class RecordingDebugHost : public DebugWindowHost {
 public:
  void Create() override { calls.emplace_back("Create"); }
  void ControlChanged(DebugControl control) override {
    static const char* const kNames[] = {"LabLocate", "TxtbWidth", "TxtbHeight", "Text1"};
    calls.emplace_back(kNames[static_cast<int>(control)]);
  }
  std::vector<std::string> calls;
};

TEST(WatchTest, TheLabelsStartWithTheirDesignTextsAndNoWindow) {
  RecordingDebugHost host;
  const watch debugWindow(host);
  EXPECT_EQ(debugWindow.LabLocate(), u"labLocate");
  EXPECT_EQ(debugWindow.TxtbWidth(), u"Label4");
  EXPECT_EQ(debugWindow.TxtbHeight(), u"Label4");
  EXPECT_FALSE(debugWindow.Created());
  EXPECT_EQ(debugWindow.Text1(), nullptr);
  EXPECT_EQ(debugWindow.Text1PlainText(), u"");
  EXPECT_TRUE(host.calls.empty());
}

// The first write of any control creates the window, once; every write tells the host, the
// same text again included.
TEST(WatchTest, EveryWriteTellsTheHostAndOnlyTheFirstCreatesTheWindow) {
  struct Case {
    const char* name;
    void (*write)(watch&);
    const char* control;
  };
  const Case cases[] = {
      {"labLocate", [](watch& w) { w.SetLabLocate(u"7"); }, "LabLocate"},
      {"txtbWidth", [](watch& w) { w.SetTxtbWidth(u"22"); }, "TxtbWidth"},
      {"txtbHeight", [](watch& w) { w.SetTxtbHeight(u"13"); }, "TxtbHeight"},
      {"Text1", [](watch& w) { w.Text1Changed(); }, "Text1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDebugHost host;
    watch debugWindow(host);
    c.write(debugWindow);
    c.write(debugWindow);
    EXPECT_TRUE(debugWindow.Created());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"Create", c.control, c.control}));
  }
}

TEST(WatchTest, ALabelHoldsTheLastTextWritten) {
  RecordingDebugHost host;
  watch debugWindow(host);
  debugWindow.SetLabLocate(u"12");
  debugWindow.SetLabLocate(u"3");
  debugWindow.SetTxtbWidth(u"40");
  debugWindow.SetTxtbHeight(u"");
  EXPECT_EQ(debugWindow.LabLocate(), u"3");
  EXPECT_EQ(debugWindow.TxtbWidth(), u"40");
  EXPECT_EQ(debugWindow.TxtbHeight(), u"");
  EXPECT_EQ(host.calls, (std::vector<std::string>{"Create", "LabLocate", "LabLocate", "TxtbWidth",
                                                  "TxtbHeight"}));
}

// A run of writes of one text tells a host that counts every write of each one.
TEST(WatchTest, RepeatedWritesReachTheHostOnceEach) {
  RecordingDebugHost host;
  watch debugWindow(host);
  debugWindow.SetLabLocate(u"5", 0);
  EXPECT_FALSE(debugWindow.Created());
  debugWindow.SetLabLocate(u"5", 3);
  EXPECT_EQ(debugWindow.LabLocate(), u"5");
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"Create", "LabLocate", "LabLocate", "LabLocate"}));
}

// Text1 is no copy: it reads the trace it is attached to as the trace is now.
TEST(WatchTest, TextOneIsTheAttachedTrace) {
  RecordingDebugHost host;
  watch debugWindow(host);
  EvaluationTrace trace;
  debugWindow.AttachText1(trace);
  EXPECT_EQ(debugWindow.Text1(), &trace);
  trace.TraceCall(u"1+2", 1);
  trace.EndStatement();
  EXPECT_EQ(debugWindow.Text1PlainText(), trace.Text());
  EXPECT_EQ(debugWindow.Text1PlainText(), u"\r\n1 : 1 : 1+2\r\n");
  EXPECT_TRUE(host.calls.empty());  // attaching and tracing tell the host nothing by themselves
}

}  // namespace
}  // namespace kalvoro
