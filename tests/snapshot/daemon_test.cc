// The resident daemon as the real cgasnap installs it: one copy only, its
// captures written in the client's directory, the hot key in a suite
// program's keyboard path, and its survival of clients that misbehave or
// belong to another user.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "platform/headless/headless_console.h"
#include "platform/machine.h"
#include "platform/resident/hot_keys.h"
#include "platform/resident/resident_client.h"

namespace vexo::platform {
namespace {

namespace fs = std::filesystem;
constexpr int kReplyMs = 10000;

struct ProgramRun {
  int rc = -1;
  std::string out;
};

class DaemonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vexo-daemon.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    run_ = root_ / "run";
    work_ = root_ / "work";
    fs::create_directory(run_);
    fs::permissions(run_, fs::perms::owner_all);
    fs::create_directory(work_);
    for (std::size_t i = 0; i < screen_.size(); ++i) screen_[i] = static_cast<std::uint8_t>(i * 13);
  }
  void TearDown() override {
    if (fs::exists(run_ / "vexo-CGAPel.sock")) Cgasnap("--stop");
    if (pid_t pid = DaemonPid(); pid > 0) ::kill(pid, SIGKILL);
    fs::remove_all(root_);
  }

  ProgramRun Cgasnap(const std::string& args = "", const std::string& env = "") {
    std::string cmd = "cd '" + work_.string() + "' && " + env + " XDG_RUNTIME_DIR='" +
                      run_.string() + "' '" + VEXO_BINARY_DIR "/cgasnap' " + args + " 2>> '" +
                      (root_ / "daemon.log").string() + "'";
    ProgramRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[512];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int status = ::pclose(p);
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }
  pid_t DaemonPid() {
    std::ifstream f(run_ / "vexo-CGAPel.lock");
    long pid = 0;
    f >> pid;
    return static_cast<pid_t>(pid);
  }
  std::string Log() {
    std::ifstream f(root_ / "daemon.log");
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  // Sends a request from `dir` as the current directory and waits for the answer.
  CallOutcome Call(RequestKind kind, VideoState video, const fs::path& dir) {
    fs::path here = fs::current_path();
    fs::current_path(dir);
    CallOutcome o =
        CallResident(run_.string(), kSnapshotIdent, ResidentCall{kind, video, true, kReplyMs});
    fs::current_path(here);
    return o;
  }
  // Connects and sends raw bytes, then closes (without waiting for an answer).
  int Connect() {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::string path = (run_ / "vexo-CGAPel.sock").string();
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  static bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 400; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
  void Install() {
    ProgramRun r = Cgasnap();
    ASSERT_EQ(r.rc, 0) << r.out << Log();
  }

  fs::path root_, run_, work_;
  CgaMemory screen_{};
};

TEST_F(DaemonTest, InstallsOnceAndASecondCopyLeavesTheFirstWorking) {
  ProgramRun first = Cgasnap();
  EXPECT_EQ(first.rc, 0);
  EXPECT_EQ(first.out,
            "CGA Pelkor Graphics SnapShot Utility Program V1.00\n"
            "Only use for CGA Graphics.\n"
            "\n"
            "Program loaded. Press Ctrl-RightShift-C to activate.\n");
  // Resident and listening the moment the installation returns.
  CallOutcome early = Call(RequestKind::kCapture, VideoState{6, &screen_}, work_);
  EXPECT_EQ(early.result, CallResult::kAnswered) << early.error;

  ProgramRun second = Cgasnap();
  EXPECT_EQ(second.rc, 1);
  EXPECT_EQ(second.out,
            "CGA Pelkor Graphics SnapShot Utility Program V1.00\n"
            "Only use for CGA Graphics.\n"
            "\n"
            "Program already loaded. Aborting...\n");
  CallOutcome o = Call(RequestKind::kCapture, VideoState{6, &screen_}, work_);
  EXPECT_EQ(o.result, CallResult::kAnswered);
  EXPECT_EQ(fs::file_size(work_ / "CGAIMAGE.002"), 16023u);

  EXPECT_EQ(Cgasnap("--stop").rc, 0);
  EXPECT_FALSE(fs::exists(run_ / "vexo-CGAPel.sock"));
  EXPECT_EQ(Cgasnap("--snap").rc, 1);
}

TEST_F(DaemonTest, CapturesIntoTheClientsDirectoryAndNotATextScreen) {
  Install();
  fs::path other = root_ / "other";
  fs::create_directory(other);
  EXPECT_EQ(Call(RequestKind::kCapture, VideoState{3, nullptr}, other).reply, ReplyCode::kDone);
  EXPECT_EQ(Call(RequestKind::kCapture, VideoState{6, &screen_}, other).reply, ReplyCode::kDone);
  EXPECT_EQ(fs::file_size(other / "CGAIMAGE.001"), 16023u);
  EXPECT_EQ(Call(RequestKind::kCapture, VideoState{4, &screen_}, work_).reply, ReplyCode::kDone);
  EXPECT_TRUE(fs::exists(work_ / "CGAIMAGE.002"));
  EXPECT_FALSE(fs::exists(work_ / "CGAIMAGE.001"));
  EXPECT_FALSE(fs::exists(run_ / "CGAIMAGE.001"));
  EXPECT_FALSE(fs::exists("/CGAIMAGE.001"));
}

// The hot key in a suite program's keyboard path: exactly Ctrl and Right
// Shift with C is taken and captured; with Left Shift or Alt as well the key
// reaches the program, and so does every key when no resident listens.
TEST_F(DaemonTest, TheHotKeyIsTakenFromTheKeyboardPathOnlyWhenExact) {
  HeadlessConsole console;
  Machine machine(console);
  VideoState video{6, &screen_};
  HotKeyRelay relay(run_.string(), [&] { return video; }, console);
  machine.SetKeyboardHook(&relay);
  const KeyWord ctrlC = CtrlKey('c');
  const std::uint8_t ctrlRight = ShiftState::kCtrl | ShiftState::kRightShift;

  fs::path here = fs::current_path();
  fs::current_path(work_);
  console.PushKey(ctrlC, ShiftState{ctrlRight});  // nobody resident: the program gets it
  EXPECT_EQ(machine.ReadKey(), ctrlC);
  Install();
  relay.NoteFocus();  // as the program tells a resident when it starts
  console.PushKey(ctrlC, ShiftState{ShiftState::kCtrl | ShiftState::kLeftShift});
  console.PushKey(ctrlC, ShiftState{static_cast<std::uint8_t>(ctrlRight | ShiftState::kAlt)});
  console.PushKey(ctrlC, ShiftState{ctrlRight});
  console.PushKey(keys::kEnter);
  EXPECT_EQ(machine.ReadKey(), ctrlC);
  EXPECT_EQ(machine.ReadKey(), ctrlC);
  EXPECT_EQ(machine.ReadKey(), keys::kEnter);
  fs::current_path(here);
  EXPECT_TRUE(WaitFor([&] {
    return fs::exists(work_ / "CGAIMAGE.001") && fs::file_size(work_ / "CGAIMAGE.001") == 16023;
  }));
  EXPECT_FALSE(fs::exists(work_ / "CGAIMAGE.002"));

  // The resident knows who has the keyboard: --snap captures it.
  EXPECT_EQ(Cgasnap("--snap").rc, 0);
  EXPECT_EQ(fs::file_size(work_ / "CGAIMAGE.002"), 16023u);
}

TEST_F(DaemonTest, SnapWithoutAProgramSaysSo) {
  Install();
  ProgramRun r = Cgasnap("--snap");
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(Log().find("no program of the suite has had the keyboard"), std::string::npos);
}

TEST_F(DaemonTest, SurvivesGarbageShortAndVanishingClients) {
  Install();
  std::string good = EncodeRequest(RequestKind::kCapture, VideoState{6, &screen_});
  const std::string sends[] = {
      "garbage, not a request", good.substr(0, 7),             // gone mid-header
      good.substr(0, 100),                                     // gone mid-payload
      good.substr(0, 8) + std::string("\x00\x01\x00\x00", 4),  // wrong length
  };
  for (const std::string& s : sends) {
    int fd = Connect();
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, s.data(), s.size(), MSG_NOSIGNAL), static_cast<ssize_t>(s.size()));
    ::close(fd);
  }
  // A client that says nothing at all and stays: dropped after the deadline.
  int silent = Connect();
  CallOutcome o = Call(RequestKind::kCapture, VideoState{6, &screen_}, work_);
  ::close(silent);
  EXPECT_EQ(o.result, CallResult::kAnswered) << o.error;
  EXPECT_EQ(fs::file_size(work_ / "CGAIMAGE.001"), 16023u);
  std::string log = Log();
  EXPECT_NE(log.find("not a request"), std::string::npos) << log;
  EXPECT_NE(log.find("went away mid-request"), std::string::npos) << log;
  EXPECT_NE(log.find("wrong payload length"), std::string::npos) << log;
  EXPECT_NE(log.find("did not arrive in time"), std::string::npos) << log;
}

// Dropping to another user in a child, keeping the right to reach the 0700
// directory, so that only the daemon's own check can refuse it.
int ConnectAsAnotherUser(const std::string& socketPath) {
  if (::prctl(PR_SET_KEEPCAPS, 1) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
      ::setresuid(65534, 65534, 65534) != 0) {
    return 3;
  }
  __user_cap_header_struct h{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct d[2]{};
  d[0].effective = d[0].permitted = 1u << CAP_DAC_OVERRIDE;
  if (::syscall(SYS_capset, &h, d) != 0) return 3;
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, socketPath.c_str(), socketPath.size() + 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 4;
  std::string req = EncodeRequest(RequestKind::kStop, VideoState{});
  if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) < 0) return 0;
  char c;
  return ::recv(fd, &c, 1, 0) == 1 ? 1 : 0;  // refused: closed without an answer
}

TEST_F(DaemonTest, RefusesAPeerOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
  Install();
  std::string socketPath = (run_ / "vexo-CGAPel.sock").string();
  pid_t child = ::fork();
  if (child == 0) ::_exit(ConnectAsAnotherUser(socketPath));
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 3) << "cannot become another user here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's request was answered";
  EXPECT_NE(Log().find("refused a connection from uid 65534"), std::string::npos) << Log();
  // Its stop request did nothing: the daemon goes on.
  EXPECT_EQ(Call(RequestKind::kCapture, VideoState{6, &screen_}, work_).reply, ReplyCode::kDone);
}

// The signals come from the daemon's own speaker: here SDL's disk audio
// driver, which writes the samples to a file in real time.
TEST_F(DaemonTest, SignalsSoundOnTheDaemonsOwnSpeaker) {
  fs::path audio = root_ / "audio.raw";
  ProgramRun r = Cgasnap("", "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + audio.string() + "'");
  ASSERT_EQ(r.rc, 0) << Log();
  EXPECT_FALSE(fs::exists(audio)) << "no sound before the first signal";
  // A text screen: the arcade run, about a second of sound.
  EXPECT_EQ(Call(RequestKind::kCapture, VideoState{3, nullptr}, work_).reply, ReplyCode::kDone);
  auto sounded = [&] {
    std::ifstream f(audio, std::ios::binary);
    std::string samples((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return samples.find_first_not_of('\0') != std::string::npos;
  };
  EXPECT_TRUE(WaitFor(sounded)) << "the daemon's speaker stayed silent";
}

TEST_F(DaemonTest, AKilledDaemonDoesNotBlockANewInstall) {
  Install();
  pid_t pid = DaemonPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  // Its lock goes with it; its socket stays behind.
  ASSERT_TRUE(WaitFor([&] {
    return Call(RequestKind::kSnap, VideoState{}, work_).result != CallResult::kAnswered;
  }));
  EXPECT_TRUE(fs::exists(run_ / "vexo-CGAPel.sock"));
  ASSERT_TRUE(WaitFor([&] { return Cgasnap().rc == 0; })) << Log();
  EXPECT_EQ(Call(RequestKind::kCapture, VideoState{6, &screen_}, work_).reply, ReplyCode::kDone);
}

TEST_F(DaemonTest, ALockThatCannotBeOpenedIsNoCopyAlreadyLoaded) {
  fs::create_directory(run_ / "vexo-CGAPel.lock");
  ProgramRun r = Cgasnap();
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out,
            "CGA Pelkor Graphics SnapShot Utility Program V1.00\n"
            "Only use for CGA Graphics.\n"
            "\n"
            "Unable to install.\n");
  EXPECT_NE(Log().find("cannot open the lock"), std::string::npos) << Log();
  EXPECT_FALSE(fs::exists(run_ / "vexo-CGAPel.sock"));
}

}  // namespace
}  // namespace vexo::platform
