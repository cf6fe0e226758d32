// The scripted test server; see LoopbackHttpServer.h.
#include "support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace brix::testing {

namespace {

// A request head larger than this is not read further.
constexpr std::size_t kMaxRequestHead = 64 * 1024;

const char* ReasonOf(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// send may take only part of the bytes, so the loop resumes at the first unsent one. On any error
// but EINTR it gives up silently, and the client sees a cut-off reply once the caller closes the
// connection.
void SendAll(int connection, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL: a client that gave up must not end the test process.
    const ssize_t n = send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace

// The socket is already listening before the constructor returns, so a client may connect at once
// and wait in the backlog. The thread starts last because Serve reads listener_ and stopPipe_
// without a lock.
LoopbackHttpServer::LoopbackHttpServer(std::vector<HttpReply> script) : script_(std::move(script)) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname below writes the chosen one back into
  // address.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // The destructor does not run when a constructor throws, so the socket is closed by hand here
    // and below.
    close(listener_);
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  if (pipe2(stopPipe_, O_CLOEXEC) != 0) {
    close(listener_);
    throw std::runtime_error("pipe failed");
  }
  thread_ = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // Nothing reads this byte, so the pipe stays readable and every later poll on it, in Serve,
  // Answer or Wait, sees the stop too.
  const char stop = 's';
  (void)!write(stopPipe_[1], &stop, 1);
  // The descriptors may be closed only after the join, since the thread polls them until it ends.
  thread_.join();
  close(listener_);
  close(stopPipe_[0]);
  close(stopPipe_[1]);
}

std::string LoopbackHttpServer::BaseAddress() const { return "http://127.0.0.1:" + std::to_string(port_); }

void LoopbackHttpServer::Script(std::vector<HttpReply> replies) {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (HttpReply& reply : replies) script_.push_back(std::move(reply));
}

std::vector<std::string> LoopbackHttpServer::Targets() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return targets_;
}

bool LoopbackHttpServer::Wait(std::chrono::milliseconds delay) const {
  pollfd stop{stopPipe_[0], POLLIN, 0};
  // The end is fixed once, so a poll interrupted by a signal resumes with the time left, not the
  // whole delay.
  const auto end = std::chrono::steady_clock::now() + delay;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    // Clamped at 0 because a negative timeout would make poll wait without limit.
    const int ready = poll(&stop, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
    if (ready > 0) return false;
    if (ready == 0) return true;
    if (errno != EINTR) return false;
  }
}

void LoopbackHttpServer::Serve() {
  pollfd fds[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The stop is tested before the listener, so a connection still waiting at that moment gets no
    // answer.
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    Answer(connection);
    close(connection);
  }
}

void LoopbackHttpServer::Answer(int connection) {
  // The request head, read until its blank line (or the stop).
  std::string head;
  char buffer[4096];
  pollfd fds[2] = {{connection, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
  // The whole head is searched each time, as the blank line may be split between two reads. The
  // size is tested before a read, so head can pass the limit by up to one buffer.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestHead) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    // A client that closes before its head is complete uses up no reply and records no target.
    if (n <= 0) return;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  // "GET <target> HTTP/1.1"
  const std::size_t targetStart = head.find(' ');
  // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters from
  // 4.
  const std::size_t targetEnd =
      targetStart == std::string::npos ? targetStart : head.find(' ', targetStart + 1);
  HttpReply reply;
  reply.Status = 404;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (targetEnd != std::string::npos)
      targets_.push_back(head.substr(targetStart + 1, targetEnd - targetStart - 1));
    // The reply is copied under the lock, so the delay and the sending below run without it and do
    // not block Script or Targets. A request without a readable target still uses up a reply.
    if (next_ < script_.size()) reply = script_[next_++];
  }
  if (!Wait(reply.Delay) || reply.CloseWithoutReply) return;
  std::string bytes = "HTTP/1.1 " + std::to_string(reply.Status) + " " + ReasonOf(reply.Status) + "\r\n";
  bytes += "Content-Type: application/json\r\n";
  if (!reply.OmitLength) bytes += "Content-Length: " + std::to_string(reply.Body.size()) + "\r\n";
  // Serve closes the connection after each answer, which is also what ends the body when the
  // length is omitted.
  bytes += "Connection: close\r\n";
  for (const std::string& header : reply.Headers) bytes += header + "\r\n";
  bytes += "\r\n";
  bytes += reply.Body;
  SendAll(connection, bytes);
}

}  // namespace brix::testing
