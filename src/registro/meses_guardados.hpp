// The months a package has already read, kept deflated so that a month asked for again (the
// workbook's next sheet, a book's PDF) is answered without querying it again. What is kept is
// capped: past the cap a month is simply not kept and is read from the database each time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zulk::registro {

class MesesGuardados {
 public:
  static constexpr std::size_t tope_normal = 64u << 20;

  explicit MesesGuardados(std::size_t tope = tope_normal) : tope_(tope) {}

  // Keeps the month's reply unless it would take the kept bytes past the cap.
  void guardar(std::int32_t mes, std::string_view texto);
  // The month's reply as it was kept; none when it was not.
  std::optional<std::string> leer(std::int32_t mes) const;
  std::size_t bytes() const { return bytes_; }

 private:
  struct Guardado {
    std::string comprimido;
    std::size_t largo;
  };
  std::size_t tope_;
  std::size_t bytes_ = 0;
  std::map<std::int32_t, Guardado> meses_;
};

}  // namespace zulk::registro
