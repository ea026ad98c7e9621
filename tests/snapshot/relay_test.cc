// What a suite program's keyboard path tells the residents, counted at a
// resident's socket: a focus note when the program starts, when its device
// reports the focus back (or a child it ran has ended), and otherwise at most
// one a second while keys or mouse events arrive; the hot key at once.
// Time is the headless console's virtual clock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/headless_console.h"
#include "platform/machine.h"
#include "platform/resident/hot_keys.h"
#include "platform/resident/resident_client.h"
#include "platform/unique_fd.h"

namespace vexo::platform {
namespace {

namespace fs = std::filesystem;

// A resident that only listens: the connections wait in its backlog (the
// relay never waits for an answer) until Requests takes them and reads what
// kind of request each one brought.
class CountingResident {
 public:
  explicit CountingResident(const fs::path& dir) {
    std::string path = (dir / "vexo-CGAPel.sock").string();
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    listen_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (::bind(listen_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listen_.get(), 512) != 0) {
      ADD_FAILURE() << "cannot listen on " << path << ": " << std::strerror(errno);
    }
  }
  // The kinds of the requests that arrived since the last call, in order.
  std::vector<RequestKind> Requests() {
    std::vector<RequestKind> kinds;
    for (;;) {
      UniqueFd c(::accept4(listen_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!c) break;
      char header[kRequestHeaderSize];
      pollfd p{c.get(), POLLIN, 0};
      if (::poll(&p, 1, 5000) == 1 && ::recv(c.get(), header, sizeof header, MSG_WAITALL) ==
                                          static_cast<ssize_t>(sizeof header))
        kinds.push_back(static_cast<RequestKind>(header[5]));
    }
    return kinds;
  }

 private:
  UniqueFd listen_;
};

class RelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vexo-relay.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    resident_ = std::make_unique<CountingResident>(dir_);
    relay_ = std::make_unique<HotKeyRelay>(
        dir_.string(), [] { return VideoState{}; }, console_);
    machine_.SetKeyboardHook(relay_.get());
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::size_t Count(const std::vector<RequestKind>& kinds, RequestKind kind) {
    std::size_t n = 0;
    for (RequestKind k : kinds) n += k == kind ? 1 : 0;
    return n;
  }
  // Lets the machine take every event the console has for it.
  void Settle() { EXPECT_FALSE(machine_.KeyPressed()); }

  fs::path dir_;
  HeadlessConsole console_;
  Machine machine_{console_};
  std::unique_ptr<CountingResident> resident_;
  std::unique_ptr<HotKeyRelay> relay_;
};

// 100 keys, or 100 mouse events, typed over three seconds: the program's
// start is noted, and then a note a second while they come.
TEST_F(RelayTest, HundredKeysOrMouseEventsConnectAtMostFiveTimes) {
  struct Case {
    const char* what;
    InputEvent event;
  };
  InputEvent move;
  move.kind = InputEvent::Kind::kMouseMove;
  move.col = 10;
  move.row = 5;
  const Case cases[] = {
      {"keys", InputEvent::Key(CharKey('d'))},
      {"mouse moves", move},
      {"clicks", InputEvent::Click(MouseButton::kLeft, 12, 7)},
  };
  for (const Case& c : cases) {
    relay_->NoteFocus();  // the program starts
    for (int i = 0; i < 100; ++i) {
      console_.Push(c.event);
      switch (c.event.kind) {
        case InputEvent::Kind::kKey: EXPECT_EQ(machine_.ReadKey(), c.event.key); break;
        case InputEvent::Kind::kMousePress:
          EXPECT_EQ(machine_.ReadKeyOrButton(), kMouseLeftCode);
          break;
        default: Settle(); break;
      }
      console_.SleepMs(30);
    }
    std::vector<RequestKind> got = resident_->Requests();
    std::printf("100 %s over 3 s: %zu connects\n", c.what, got.size());
    EXPECT_EQ(Count(got, RequestKind::kFocus), got.size()) << c.what;
    EXPECT_GE(got.size(), 2u) << c.what
                              << ": the resident must hear of the program while it is used";
    EXPECT_LE(got.size(), 5u) << c.what;
    console_.SleepMs(5000);
  }
}

// The focus coming back, and a child program's end, are noted at once, even
// within the second of the last note.
TEST_F(RelayTest, FocusBackAndAChildsEndAreNotedAtOnce) {
  relay_->NoteFocus();
  InputEvent focusIn;
  focusIn.kind = InputEvent::Kind::kFocusIn;
  console_.Push(focusIn);
  Settle();
  console_.SuspendForChild();
  console_.ResumeAfterChild();
  Settle();
  std::vector<RequestKind> got = resident_->Requests();
  EXPECT_EQ(got, std::vector<RequestKind>(3, RequestKind::kFocus));
}

// The hot key goes to the resident at once, whatever the last note, and
// never reaches the program.
TEST_F(RelayTest, TheHotKeyGoesStraightToTheResident) {
  relay_->NoteFocus();
  const ShiftState ctrlRight{ShiftState::kCtrl | ShiftState::kRightShift};
  console_.PushKey(CtrlKey('c'), ctrlRight);
  console_.PushKey(CtrlKey('c'), ctrlRight);
  console_.PushKey(keys::kEnter);
  EXPECT_EQ(machine_.ReadKey(), keys::kEnter);
  EXPECT_EQ(resident_->Requests(),
            (std::vector<RequestKind>{RequestKind::kFocus, RequestKind::kCapture,
                                      RequestKind::kCapture}));
}

}  // namespace
}  // namespace vexo::platform
