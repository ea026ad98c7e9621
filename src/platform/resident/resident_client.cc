/*
 * Carries requests from a suite program to a resident over a Unix stream socket, one new
 * connection per request. CallResident connects, sends the encoded request, with a descriptor of
 * the current directory if asked, and then either returns at once or waits for a one-byte answer.
 * HotKeyRelay uses it without waiting, for captures on a hot key and for focus notes; lastNoteMs_
 * spaces out the notes that mere activity causes.
 */
#include "platform/resident/resident_client.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/resident/hot_keys.h"
#include "platform/unique_fd.h"

namespace vexo::platform {
namespace {

constexpr int kSendTimeoutMs = 500;

// The descriptor travels as SCM_RIGHTS data with the first bytes only. After a partial write the
// rest goes by plain send, so the resident isn't handed the directory twice. MSG_NOSIGNAL turns a
// closed peer into an error return instead of a SIGPIPE that would end the program.
bool SendFirst(int fd, std::string_view bytes, int directoryFd) {
  iovec iov{const_cast<char*>(bytes.data()), bytes.size()};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  if (directoryFd >= 0) {
    std::memset(control, 0, sizeof control);
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &directoryFd, sizeof(int));
  }
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = sent == 0 ? ::sendmsg(fd, &msg, MSG_NOSIGNAL)
                          : ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

CallOutcome CallResident(const std::string& directory, std::string_view ident,
                         const ResidentCall& call) {
  CallOutcome out;
  std::string path = directory + "/vexo-" + std::string(ident) + ".sock";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Equality is refused too, because the copy below includes the terminating zero.
  if (path.size() >= sizeof addr.sun_path) {
    out.error = "the socket path is too long";
    return out;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  // Non-blocking for the connect, so that a resident with a full backlog gives an error at once
  // instead of stalling the keyboard path.
  UniqueFd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!sock) {
    out.error = std::strerror(errno);
    return out;
  }
  if (::connect(sock.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    out.result =
        errno == ENOENT || errno == ECONNREFUSED ? CallResult::kNotResident : CallResult::kFailed;
    out.error = path + ": " + std::strerror(errno);
    return out;
  }
  // Connected: from here the socket blocks, for a limited time.
  ::fcntl(sock.get(), F_SETFL, ::fcntl(sock.get(), F_GETFL) & ~O_NONBLOCK);
  // 500 ms becomes 0 s and 500000 µs.
  timeval tv{kSendTimeoutMs / 1000, (kSendTimeoutMs % 1000) * 1000};
  ::setsockopt(sock.get(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  // The directory is passed as a path descriptor: enough for the resident to
  // create files in it, and to be had where the directory may not be listed.
  UniqueFd dir;
  if (call.sendDirectory) {
    dir.reset(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir) {
      out.error = std::string("the current directory: ") + std::strerror(errno);
      return out;
    }
  }
  if (!SendFirst(sock.get(), EncodeRequest(call.kind, call.video), dir.get())) {
    out.error = std::string("sending: ") + std::strerror(errno);
    return out;
  }
  if (call.replyTimeoutMs < 0) {
    out.result = CallResult::kSent;
    return out;
  }
  pollfd p{sock.get(), POLLIN, 0};
  char code = 0;
  // A time-out, an interrupted poll and a connection closed without a byte all end here, with the
  // result still kFailed.
  if (::poll(&p, 1, call.replyTimeoutMs) <= 0 || ::recv(sock.get(), &code, 1, 0) != 1) {
    out.error = "no answer from the resident";
    return out;
  }
  out.result = CallResult::kAnswered;
  out.reply = static_cast<ReplyCode>(code);
  return out;
}

HotKeyRelay::HotKeyRelay(std::string directory, ScreenSource screen, MillisecondClock& clock)
    : directory_(std::move(directory)), screen_(std::move(screen)), clock_(clock) {}

bool HotKeyRelay::TakeKey(KeyWord key, ShiftState shift) {
  bool taken = false;
  for (const ResidentHotKey& k : kResidentHotKeys) {
    if (!IsHotKey(k.hotKey, key, shift)) continue;
    ResidentCall call{RequestKind::kCapture, screen_(), true, -1};
    // A failed send leaves the key to the program.
    if (CallResident(directory_, k.ident, call).result == CallResult::kSent) taken = true;
  }
  if (!taken) NoteActivity();
  return taken;
}

void HotKeyRelay::SeeEvent(const InputEvent& e) {
  if (e.kind == InputEvent::Kind::kFocusIn) {
    NoteFocus();
  } else {
    NoteActivity();
  }
}

void HotKeyRelay::NoteActivity() {
  // After a note at 5000 ms, activity at 5999 sends nothing and at 6000 sends the next; the first
  // activity always sends.
  if (lastNoteMs_ && clock_.NowMs() - *lastNoteMs_ < kActivityNoteMs) return;
  NoteFocus();
}

void HotKeyRelay::NoteFocus() {
  // Stamped whatever the sends return, so activity doesn't retry an absent resident on every key.
  lastNoteMs_ = clock_.NowMs();
  for (const ResidentHotKey& k : kResidentHotKeys) {
    ResidentCall call{RequestKind::kFocus, screen_(), true, -1};
    CallResident(directory_, k.ident, call);
  }
}

}  // namespace vexo::platform
