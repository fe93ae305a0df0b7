// Work bounded in time: a call that may hang on an unreachable server runs on a thread of
// its own, and the caller stops waiting when the bound passes.
#pragma once

#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>

namespace zulk::auth {

// The result of `trabajo()`, or nothing when it did not end within `limite`; then the work
// goes on alone and its result is dropped. `trabajo` must own everything it touches.
template <class F>
auto con_limite(std::chrono::milliseconds limite, F trabajo) -> std::optional<std::invoke_result_t<F&>> {
  using R = std::invoke_result_t<F&>;
  auto promesa = std::make_shared<std::promise<R>>();
  auto futuro = promesa->get_future();
  std::thread([promesa, trabajo = std::move(trabajo)]() mutable {
    try {
      promesa->set_value(trabajo());
    } catch (...) {
      promesa->set_exception(std::current_exception());
    }
  }).detach();
  if (futuro.wait_for(limite) != std::future_status::ready) return std::nullopt;
  return futuro.get();
}

}  // namespace zulk::auth
