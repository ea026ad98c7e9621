// The resident daemon as the real cgasnap installs it: one copy only, its
// captures written in the client's directory, the hot key in a suite
// program's keyboard path, and its survival of clients that misbehave or
// belong to another user.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
#include "platform/unique_fd.h"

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
    // A test's small disk, should it have failed before unmounting it.
    if (fs::exists(root_ / "disk"))
      (void)std::system(("umount -l '" + (root_ / "disk").string() + "' 2>/dev/null").c_str());
    if (pid_t pid = DaemonPid(); pid > 0) ::kill(pid, SIGKILL);
    fs::remove_all(root_);
  }

  // The shell command that runs cgasnap with `args` in the work directory,
  // its standard error appended to daemon.log.
  std::string CgasnapCommand(const std::string& args, const std::string& env = "") {
    return "cd '" + work_.string() + "' && " + env + " XDG_RUNTIME_DIR='" + run_.string() + "' '" +
           VEXO_BINARY_DIR "/cgasnap' " + args + " 2>> '" + (root_ / "daemon.log").string() + "'";
  }
  ProgramRun Cgasnap(const std::string& args = "", const std::string& env = "") {
    return RunToEnd(CgasnapCommand(args, env));
  }
  // Runs a shell command and reads its standard output to the end, as
  // $(...) does. An end that does not come within a minute (a descriptor of
  // the pipe kept open) gives rc -2, never a hang.
  static ProgramRun RunToEnd(const std::string& cmd) {
    ProgramRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < until) {
      pollfd pfd{::fileno(p), POLLIN, 0};
      if (::poll(&pfd, 1, 100) <= 0) continue;
      char buf[512];
      ssize_t n = ::read(::fileno(p), buf, sizeof buf);
      if (n > 0) r.out.append(buf, static_cast<std::size_t>(n));
      ended = n == 0;
    }
    if (!ended) {
      r.rc = -2;
      return r;  // the stream is left open: closing it would wait for the end
    }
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
  // What the programs said on their standard error, then the daemon's own log.
  std::string Log() { return ReadAll(root_ / "daemon.log") + ReadAll(run_ / "vexo-CGAPel.log"); }
  static std::string ReadAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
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
  UniqueFd Connect() {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::string path = (run_ / "vexo-CGAPel.sock").string();
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) fd.reset();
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

  // Where the daemon's descriptors lead (as /proc shows them).
  std::vector<std::string> DaemonDescriptors() {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(DaemonPid()) + "/fd", ec))
      out.push_back(fs::read_symlink(e.path(), ec).string());
    return out;
  }
  bool DaemonHolds(const fs::path& p) {
    for (const std::string& d : DaemonDescriptors())
      if (d == p.string()) return true;
    return false;
  }
  // A program in `dir` that tells the resident it has the keyboard and then
  // runs until `running` is closed.
  struct Program {
    pid_t pid = -1;
    UniqueFd running;
  };
  Program ProgramInFront(const fs::path& dir) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return {};
    UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
    pid_t pid = ::fork();
    if (pid == 0) {
      writeEnd.reset();
      if (::chdir(dir.c_str()) != 0) ::_exit(2);
      CallOutcome o =
          CallResident(run_.string(), kSnapshotIdent,
                       ResidentCall{RequestKind::kFocus, VideoState{6, &screen_}, true, kReplyMs});
      if (o.reply != ReplyCode::kNoted) ::_exit(3);
      char c;
      (void)::read(readEnd.get(), &c, 1);
      ::_exit(0);
    }
    return Program{pid, std::move(writeEnd)};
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
  EXPECT_EQ(Call(RequestKind::kCapture, VideoState{3, nullptr}, other).reply,
            ReplyCode::kNotGraphics);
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
  HotKeyRelay relay(
      run_.string(), [&] { return video; }, console);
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

// --snap says on the standard error why nothing was saved, and ends with 1.
TEST_F(DaemonTest, SnapSaysWhyNothingWasSaved) {
  Install();
  ProgramRun r = Cgasnap("--snap");
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(Log().find("cgasnap: no program of the suite has the keyboard\n"), std::string::npos)
      << Log();
  // This test is the program in front, showing text.
  EXPECT_EQ(Call(RequestKind::kFocus, VideoState{3, nullptr}, work_).reply, ReplyCode::kNoted);
  r = Cgasnap("--snap");
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(Log().find("cgasnap: the program in front shows text, not CGA graphics: nothing was "
                       "saved\n"),
            std::string::npos)
      << Log();
  EXPECT_FALSE(fs::exists(work_ / "CGAIMAGE.001"));
  EXPECT_EQ(Call(RequestKind::kFocus, VideoState{6, &screen_}, work_).reply, ReplyCode::kNoted);
  EXPECT_EQ(Cgasnap("--snap").rc, 0);
  EXPECT_EQ(fs::file_size(work_ / "CGAIMAGE.001"), 16023u);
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
    UniqueFd fd = Connect();
    ASSERT_TRUE(fd.valid());
    ASSERT_EQ(::send(fd.get(), s.data(), s.size(), MSG_NOSIGNAL), static_cast<ssize_t>(s.size()));
  }
  // Each of them is dealt with before the crowd comes, which would otherwise
  // push the oldest out unread on a busy machine.
  EXPECT_TRUE(WaitFor([&] {
    const std::string log = Log();
    return log.find("not a request") != std::string::npos &&
           log.find("went away mid-request") != std::string::npos &&
           log.find("wrong payload length") != std::string::npos;
  })) << Log();
  // A crowd of clients that say nothing and stay, more than are served at
  // once: the capture is served among them (one after another, each until
  // its deadline, it would wait for a minute and more), and each of them is
  // dropped once its deadline has passed.
  std::vector<UniqueFd> idle;
  for (int i = 0; i < 70; ++i) {
    idle.emplace_back(Connect());
    ASSERT_TRUE(idle.back().valid());
  }
  CallOutcome o = Call(RequestKind::kCapture, VideoState{6, &screen_}, work_);
  EXPECT_EQ(o.result, CallResult::kAnswered) << o.error;
  EXPECT_EQ(o.reply, ReplyCode::kDone);
  EXPECT_EQ(fs::file_size(work_ / "CGAIMAGE.001"), 16023u);
  EXPECT_TRUE(WaitFor([&] { return Log().find("did not arrive in time") != std::string::npos; }));
  std::string log = Log();
  EXPECT_NE(log.find("not a request"), std::string::npos) << log;
  EXPECT_NE(log.find("went away mid-request"), std::string::npos) << log;
  EXPECT_NE(log.find("wrong payload length"), std::string::npos) << log;
  EXPECT_NE(log.find("too many connections"), std::string::npos) << log;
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
  const UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, socketPath.c_str(), socketPath.size() + 1);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 4;
  std::string req = EncodeRequest(RequestKind::kStop, VideoState{});
  if (::send(fd.get(), req.data(), req.size(), MSG_NOSIGNAL) < 0) return 0;
  char c;
  return ::recv(fd.get(), &c, 1, 0) == 1 ? 1 : 0;  // refused: closed without an answer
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
  EXPECT_EQ(Call(RequestKind::kCapture, VideoState{3, nullptr}, work_).reply,
            ReplyCode::kNotGraphics);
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

// The daemon keeps nothing of whoever started it: reading the installation's
// output with its standard error to the end returns, a descriptor the caller
// had open is not kept, and the daemon's log goes to its own file.
TEST_F(DaemonTest, TheDaemonKeepsNothingOfItsCaller) {
  fs::path held = root_ / "held.txt";
  ProgramRun r = RunToEnd("cd '" + work_.string() + "' && XDG_RUNTIME_DIR='" + run_.string() +
                          "' '" VEXO_BINARY_DIR "/cgasnap' 2>&1 9> '" + held.string() + "'");
  ASSERT_EQ(r.rc, 0) << "the output did not end: the daemon kept the caller's pipe";
  EXPECT_EQ(r.out,
            "CGA Pelkor Graphics SnapShot Utility Program V1.00\n"
            "Only use for CGA Graphics.\n"
            "\n"
            "Program loaded. Press Ctrl-RightShift-C to activate.\n");
  const fs::path log = run_ / "vexo-CGAPel.log";
  std::vector<std::string> fds = DaemonDescriptors();
  ASSERT_FALSE(fds.empty());
  for (const std::string& d : fds) {
    bool own = d == "/dev/null" || d == log.string() || d == (run_ / "vexo-CGAPel.lock").string() ||
               d.rfind("socket:", 0) == 0 || d == "anon_inode:[signalfd]";
    EXPECT_TRUE(own) << "the daemon holds " << d;
  }
  std::error_code ec;
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(DaemonPid()) + "/fd/2", ec), log);
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(DaemonPid()) + "/cwd", ec), "/");

  UniqueFd fd = Connect();
  const std::string garbage = "garbage, not a request";
  ASSERT_EQ(::send(fd.get(), garbage.data(), garbage.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(garbage.size()));
  fd.reset();
  EXPECT_TRUE(WaitFor([&] { return ReadAll(log).find("not a request") != std::string::npos; }))
      << ReadAll(log);
  EXPECT_EQ(ReadAll(root_ / "daemon.log"), "");
}

// The directory of the program with the keyboard is held only while that
// program runs and has the keyboard: then a disk it stands on can go.
TEST_F(DaemonTest, TheDirectoryInFrontIsHeldOnlyWhileItsProgramRunsThere) {
  Install();
  fs::path stick = root_ / "stick";
  fs::create_directory(stick);
  Program first = ProgramInFront(stick);
  ASSERT_GT(first.pid, 0);
  EXPECT_TRUE(WaitFor([&] { return DaemonHolds(stick); }));
  // Another program takes the keyboard: the stick's directory goes.
  EXPECT_EQ(Call(RequestKind::kFocus, VideoState{6, &screen_}, work_).reply, ReplyCode::kNoted);
  EXPECT_FALSE(DaemonHolds(stick));
  first.running.reset();
  int status = 0;
  ::waitpid(first.pid, &status, 0);
  EXPECT_EQ(status, 0);

  // A program that has the keyboard ends: its directory goes with it, and
  // --snap finds nobody to capture.
  Program second = ProgramInFront(stick);
  ASSERT_GT(second.pid, 0);
  EXPECT_TRUE(WaitFor([&] { return DaemonHolds(stick); }));
  second.running.reset();
  ::waitpid(second.pid, &status, 0);
  EXPECT_TRUE(WaitFor([&] { return !DaemonHolds(stick); }));
  EXPECT_EQ(Cgasnap("--snap").rc, 1);
  EXPECT_NE(Log().find("no program of the suite has the keyboard"), std::string::npos) << Log();
  EXPECT_FALSE(fs::exists(stick / "CGAIMAGE.001"));
}

// A FIFO where the next snapshot goes holds up nothing: the capture uses up
// the number and says so, the next one is written, the resident stops as
// asked, and cgasnap --png neither reads nor writes one that waits.
TEST_F(DaemonTest, AFifoUnderTheNextNameUsesUpItsNumberAndHoldsUpNothing) {
  Install();
  ASSERT_EQ(::mkfifo((work_ / "CGAIMAGE.001").c_str(), 0600), 0);
  CallOutcome o = Call(RequestKind::kCapture, VideoState{6, &screen_}, work_);
  EXPECT_EQ(o.result, CallResult::kAnswered) << o.error;
  EXPECT_EQ(o.reply, ReplyCode::kNotSaved);
  EXPECT_EQ(Call(RequestKind::kCapture, VideoState{6, &screen_}, work_).reply, ReplyCode::kDone);
  EXPECT_EQ(fs::file_size(work_ / "CGAIMAGE.002"), 16023u);
  EXPECT_TRUE(fs::is_fifo(work_ / "CGAIMAGE.001"));

  struct Case {
    std::string args;
    std::string said;  // on the standard error
  };
  const Case cases[] = {
      {"--png CGAIMAGE.001 a.png", "cgasnap: CGAIMAGE.001: not a snapshot: it is not 16023"},
      {"--png CGAIMAGE.002 CGAIMAGE.001", "cgasnap: CGAIMAGE.001: a FIFO that nobody reads\n"},
      // A name with control bytes is shown with them made visible.
      {"--png \"$(printf 'NO\\033]52;c;eA==\\007NAME')\"",
       "cgasnap: NO^[]52;c;eA==^GNAME: No such file"},
  };
  for (const Case& c : cases) {
    fs::remove(root_ / "daemon.log");
    EXPECT_EQ(Cgasnap(c.args).rc, 1) << c.args;
    std::string said = ReadAll(root_ / "daemon.log");
    EXPECT_NE(said.find(c.said), std::string::npos) << c.args << ": " << said;
    EXPECT_EQ(said.find('\x1b'), std::string::npos) << c.args;
  }
  EXPECT_FALSE(fs::exists(work_ / "a.png"));
  EXPECT_EQ(Cgasnap("--stop").rc, 0);
}

// A snapshot that cannot be written whole leaves no short file behind; the
// number is used up and --snap says nothing was saved. A real full disk (a
// small tmpfs, as root) and a file size limit on the daemon.
TEST_F(DaemonTest, ASnapshotThatCannotBeWrittenWholeLeavesNothing) {
  struct Case {
    const char* what;
    std::string setup;  // shell commands before cgasnap starts
    bool fullDisk;
  };
  const Case cases[] = {
      {"a file size limit of 8 KiB", "ulimit -f 8;", false},
      {"a full disk", "", true},
  };
  for (const Case& c : cases) {
    fs::path dir = work_;
    fs::path disk = root_ / "disk";
    if (c.fullDisk) {
      fs::create_directory(disk);
      if (::geteuid() != 0 ||
          std::system(
              ("mount -t tmpfs -o size=12k tmpfs '" + disk.string() + "' 2>/dev/null").c_str()) !=
              0) {
        std::printf("%s: skipped (needs root and a tmpfs mount)\n", c.what);
        continue;
      }
      dir = disk;
    }
    ProgramRun r = RunToEnd(c.setup + CgasnapCommand(""));
    ASSERT_EQ(r.rc, 0) << c.what << Log();
    CallOutcome o = Call(RequestKind::kCapture, VideoState{6, &screen_}, dir);
    EXPECT_EQ(o.reply, ReplyCode::kNotSaved) << c.what;
    EXPECT_FALSE(fs::exists(dir / "CGAIMAGE.001")) << c.what << ": a short file stayed";
    EXPECT_EQ(Call(RequestKind::kFocus, VideoState{6, &screen_}, dir).reply, ReplyCode::kNoted);
    EXPECT_EQ(Cgasnap("--snap").rc, 1) << c.what;
    EXPECT_NE(Log().find("the snapshot could not be written"), std::string::npos) << Log();
    EXPECT_FALSE(fs::exists(dir / "CGAIMAGE.002")) << c.what;
    EXPECT_EQ(Cgasnap("--stop").rc, 0) << c.what;
    if (c.fullDisk) { EXPECT_EQ(std::system(("umount '" + disk.string() + "'").c_str()), 0); }
  }
}

// SIGTERM, SIGINT and SIGHUP end the daemon as --stop does: the socket goes,
// and a new copy installs at once.
TEST_F(DaemonTest, EndingSignalsRemoveTheSocket) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    Install();
    pid_t pid = DaemonPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, sig), 0);
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(run_ / "vexo-CGAPel.sock"); }))
        << "SIG" << sigabbrev_np(sig) << " left the socket";
    EXPECT_NE(Log().find(std::string("ending on SIG") + sigabbrev_np(sig)), std::string::npos)
        << Log();
    EXPECT_TRUE(WaitFor([&] { return Cgasnap("--snap").rc == 1 && ::kill(pid, 0) != 0; }));
  }
  Install();
  EXPECT_EQ(Call(RequestKind::kCapture, VideoState{6, &screen_}, work_).reply, ReplyCode::kDone);
}

}  // namespace
}  // namespace vexo::platform
