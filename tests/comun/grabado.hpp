// Answers recorded from the test database for the page's tests (tests/datos/*.json): ids and
// keys numbered in order of appearance, signatures and clock times fixed, so a file stays the
// server's answer run after run. A mismatch writes the new answers beside the build for review.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

namespace zulk::pruebas {

using Json = nlohmann::json;

inline Json fijada(const Json& j, std::map<std::string, std::string>& ids, const std::string& clave = "") {
  if (j.is_object()) {
    Json r = Json::object();
    for (const auto& [k, v] : j.items()) r[k] = fijada(v, ids, k);
    return r;
  }
  if (j.is_array()) {
    Json r = Json::array();
    for (const auto& v : j) r.push_back(fijada(v, ids));
    // A set of ids that the server lists in id order, which differs run to run.
    if (clave == "protegidos") std::sort(r.begin(), r.end());
    return r;
  }
  if (!j.is_string()) return j;
  std::string t = j.get<std::string>();
  if (clave == "firma" || clave == "revision") return clave;
  if (clave == "clave") {
    auto [pos, nuevo] = ids.try_emplace(t, "");
    if (nuevo) pos->second = "clave-" + std::to_string(ids.size());
    return pos->second;
  }
  static const std::regex hora(R"(^\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}.*)");
  if (std::regex_match(t, hora)) return "2024-03-20T10:00:00-05:00";
  static const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  std::string salida;
  auto desde = t.cbegin();
  for (std::sregex_iterator i(t.begin(), t.end(), uuid), fin; i != fin; ++i) {
    salida.append(desde, t.cbegin() + i->position());
    auto [pos, nuevo] = ids.try_emplace(i->str(), "");
    if (nuevo) {
      const std::string n = std::to_string(ids.size());
      pos->second = "00000000-0000-4000-8000-" + std::string(12 - n.size(), '0') + n;
    }
    salida += pos->second;
    desde = t.cbegin() + i->position() + i->length();
  }
  salida.append(desde, t.cend());
  return salida;
}

/** Compares `respuestas`, fixed, with tests/datos/<archivo>. */
inline void comparar_grabado(const std::string& archivo, const Json& respuestas) {
  std::map<std::string, std::string> ids;
  const Json grabado = fijada(respuestas, ids);
  std::ifstream f(std::string(ZULK_FUENTES) + "/tests/datos/" + archivo);
  const Json guardado = f ? Json::parse(f) : Json();
  if (guardado != grabado) {
    std::ofstream(std::string(ZULK_CONSTRUCCION) + "/" + archivo) << grabado.dump(2) << "\n";
    ADD_FAILURE() << "the recorded answers changed: see " << ZULK_CONSTRUCCION << "/" << archivo;
  }
}

}  // namespace zulk::pruebas
