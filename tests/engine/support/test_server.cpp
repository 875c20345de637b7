/*
 * Answers HTTP requests from a table of fixed responses on a thread with its own GLib main
 * context. The constructor starts that thread and blocks until it reports a port or a failure; the
 * destructor queues a quit on the same context and joins. Test threads and the request handler
 * share the route table and the request log under one mutex, so routes can change while the server
 * runs.
 */
#include "tests/engine/support/test_server.h"

#include <libsoup/soup.h>

#include <future>

#include "framework/glib_ptr.h"
#include "platform/panic/panic.h"

namespace sash::test {

struct TestServer::Loop {
  GMainContextPtr context{g_main_context_new()};
  GMainLoopPtr loop{g_main_loop_new(context.get(), FALSE)};
  std::thread thread;
  mutable std::mutex mutex;
  std::map<std::string, UriSchemeResponse, std::less<>> routes;
  std::vector<std::string> requests;
};

namespace {

void serve(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
  auto& loop = *static_cast<TestServer::Loop*>(data);
  UriSchemeResponse response{404, {{"Content-Type", "text/plain"}}, "not found"};
  {
    // The path is logged even when no route matches. The response is copied out, so the lock is
    // not held while the message is filled in.
    std::lock_guard lock(loop.mutex);
    loop.requests.emplace_back(path);
    if (auto found = loop.routes.find(std::string_view(path)); found != loop.routes.end()) {
      response = found->second;
    }
  }
  soup_server_message_set_status(message, response.status, nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  std::string content_type = "application/octet-stream";
  for (const auto& [name, value] : response.headers) {
    // Kept apart because soup_server_message_set_response takes the content type as an argument.
    // If several are given, the last one wins.
    if (g_ascii_strcasecmp(name.c_str(), "content-type") == 0) {
      content_type = value;
    } else {
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
  }
  // The body is copied because `response` ends with this function, before libsoup has sent it.
  soup_server_message_set_response(message, content_type.c_str(), SOUP_MEMORY_COPY,
                                   response.body.data(), response.body.size());
}

}  // namespace

TestServer::TestServer() : loop_(std::make_unique<Loop>()) {
  std::promise<std::uint16_t> listening;
  std::future<std::uint16_t> port = listening.get_future();
  loop_->thread = std::thread([this, &listening] {
    // Must come before the server starts listening, so that its sources attach to this context and
    // not to the default one.
    g_main_context_push_thread_default(loop_->context.get());
    GObjectPtr<SoupServer> server =
        GObjectPtr<SoupServer>::adopt(SOUP_SERVER(g_object_new(SOUP_TYPE_SERVER, nullptr)));
    soup_server_add_handler(server.get(), nullptr, serve, loop_.get(), nullptr);
    GErrorPtr error;
    // Port 0 lets the system pick a free port, which is then read back from the server's URI.
    if (!soup_server_listen_local(server.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY,
                                  GErrorOut(error))) {
      listening.set_value(0);
    } else {
      GSList* uris = soup_server_get_uris(server.get());
      const auto bound = static_cast<std::uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data)));
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
      // `listening` lives on the constructor's stack, so the thread must not touch it after this.
      // Connections made before the loop starts wait in the socket's queue.
      listening.set_value(bound);
      g_main_loop_run(loop_->loop.get());
    }
    server.reset();
    g_main_context_pop_thread_default(loop_->context.get());
  });
  port_ = port.get();
  if (port_ == 0) {
    // Joined first, because destroying a joinable std::thread terminates the process.
    loop_->thread.join();
    platform::panic("the test server could not listen on 127.0.0.1");
  }
}

TestServer::~TestServer() {
  // Through the server's own context: a quit before its loop runs would be lost.
  GSourcePtr quit(g_idle_source_new());
  g_source_set_callback(
      quit.get(),
      [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      loop_->loop.get(), nullptr);
  g_source_attach(quit.get(), loop_->context.get());
  loop_->thread.join();
}

void TestServer::route(std::string path, UriSchemeResponse response) {
  std::lock_guard lock(loop_->mutex);
  loop_->routes.insert_or_assign(std::move(path), std::move(response));
}

void TestServer::page(std::string path, std::string html) {
  route(std::move(path),
        UriSchemeResponse{200, {{"Content-Type", "text/html; charset=utf-8"}}, std::move(html)});
}

std::string TestServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> TestServer::requests() const {
  std::lock_guard lock(loop_->mutex);
  return loop_->requests;
}

}  // namespace sash::test
