// The backup container byte for byte: payload limits, the password rule, every kind of
// damage, the digest against sha256sum, and a committed file later versions must still read.
#include "respaldos/archivo.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sodium.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "comun/carpeta_temporal.hpp"
#include "db/entorno.hpp"

namespace zulk::pruebas {
namespace {

using namespace respaldos;

constexpr std::string_view clave = "una clave de prueba";

struct Registro {
  std::uint8_t tipo;
  std::string carga;
};

std::string escribir(const std::vector<Registro>& registros, std::string_view c = clave, bool empresa = false) {
  SalidaMemoria salida;
  auto estado = escribir_cabecera_respaldo(salida, c, empresa);
  if (!estado) throw std::runtime_error(estado.error().texto);
  for (const auto& r : registros)
    if (auto e = escribir_registro_respaldo(*estado, r.tipo, r.carga); !e) throw std::runtime_error(e.error().texto);
  return salida.datos;
}

// Every record, then the close; the first failure's text.
std::expected<std::vector<Registro>, std::string> leer(std::string_view archivo, std::string_view c = clave) {
  EntradaMemoria entrada(archivo);
  auto estado = leer_cabecera_respaldo(entrada, c);
  if (!estado) return std::unexpected(estado.error().texto);
  std::vector<Registro> r;
  for (;;) {
    auto registro = leer_registro_respaldo(*estado);
    if (!registro) return std::unexpected(registro.error().texto);
    r.push_back({registro->tipo, std::move(registro->carga)});
    if (registro->tipo == tipo_fin) return r;
  }
}

std::expected<std::string, std::string> leer_y_cerrar(std::string_view archivo, int registros,
                                                       std::string_view c = clave) {
  EntradaMemoria entrada(archivo);
  auto estado = leer_cabecera_respaldo(entrada, c);
  if (!estado) return std::unexpected(estado.error().texto);
  for (int i = 0; i < registros; ++i)
    if (auto r = leer_registro_respaldo(*estado); !r) return std::unexpected(r.error().texto);
  auto huella = cerrar_lectura_respaldo(*estado);
  if (!huella) return std::unexpected(huella.error().texto);
  return *huella;
}

std::string aleatorios(std::size_t n) {
  std::string s(n, '\0');
  randombytes_buf(s.data(), n);
  return s;
}

TEST(ContenedorRespaldo, CargasDeCeroUnoYOchoMegasVanYVuelven) {
  for (const std::size_t n : {std::size_t{0}, std::size_t{1}, carga_maxima}) {
    const std::string carga = aleatorios(n);  // incompressible: the largest body the format allows
    const std::string archivo = escribir({{tipo_datos, carga}, {tipo_fin, ""}});
    auto leido = leer(archivo);
    ASSERT_TRUE(leido) << n << ": " << leido.error();
    ASSERT_EQ(leido->size(), 2u);
    EXPECT_EQ((*leido)[0].tipo, tipo_datos);
    EXPECT_TRUE((*leido)[0].carga == carga) << n;
  }
  SalidaMemoria salida;
  auto estado = escribir_cabecera_respaldo(salida, clave, false);
  ASSERT_TRUE(estado);
  EXPECT_EQ(escribir_registro_respaldo(*estado, tipo_datos, std::string(carga_maxima + 1, 'a')).error().texto,
            "Los metadatos superan el límite del formato.");
}

// A record sealed here from the format's rules alone (key, nonce, associated data, length),
// so that authentic plaintexts the writer never makes reach the reader's own checks.
std::string sellado_a_mano(std::string_view archivo, std::uint64_t contador, std::string_view claro) {
  unsigned char llave[32];
  EXPECT_EQ(crypto_pwhash(llave, 32, clave.data(), clave.size(), reinterpret_cast<const unsigned char*>(archivo.data() + 8),
                          2, 19'456ULL * 1024, crypto_pwhash_ALG_ARGON2ID13),
            0);
  unsigned char nonce[12] = {};
  for (int i = 11; i >= 4; --i, contador >>= 8) nonce[i] = static_cast<unsigned char>(contador);
  std::string cuerpo(claro.size() + 16, '\0');
  auto* p = reinterpret_cast<unsigned char*>(cuerpo.data());
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0;
  EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, llave, nonce);
  EVP_EncryptUpdate(ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(archivo.data()), 8);
  EVP_EncryptUpdate(ctx, p, &n, reinterpret_cast<const unsigned char*>(claro.data()), static_cast<int>(claro.size()));
  EVP_EncryptFinal_ex(ctx, p + n, &n);
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, p + claro.size());
  EVP_CIPHER_CTX_free(ctx);
  const auto l = static_cast<std::uint32_t>(cuerpo.size());
  return std::string{static_cast<char>(l >> 24), static_cast<char>(l >> 16), static_cast<char>(l >> 8),
                     static_cast<char>(l)} +
         cuerpo;
}

std::string zlib(std::string_view datos) {
  std::string r(compressBound(datos.size()), '\0');
  uLongf n = r.size();
  compress2(reinterpret_cast<Bytef*>(r.data()), &n, reinterpret_cast<const Bytef*>(datos.data()), datos.size(), 1);
  r.resize(n);
  return r;
}

TEST(ContenedorRespaldo, UnRegistroAutenticoPeroMalFormadoEstaDanado) {
  const std::string base = escribir({});
  const std::string justo = std::string(1, '\1') + zlib(std::string(carga_maxima, 'a'));
  const struct {
    const char* caso;
    std::string claro;
    bool acepta;
  } casos[] = {
      {"the limit exactly", justo, true},
      {"one byte over the limit", std::string(1, '\1') + zlib(std::string(carga_maxima + 1, 'a')), false},
      {"bytes after the stream", justo + "x", false},
      {"a stream cut short", justo.substr(0, justo.size() - 3), false},
      {"no stream at all", "\1", false},
  };
  for (const auto& c : casos) {
    const std::string archivo = base + sellado_a_mano(base, 1, c.claro);
    EntradaMemoria entrada(archivo);
    auto estado = leer_cabecera_respaldo(entrada, clave);
    ASSERT_TRUE(estado);
    const auto r = leer_registro_respaldo(*estado);
    EXPECT_EQ(r.has_value(), c.acepta) << c.caso;
    if (r) {
      EXPECT_EQ(r->carga.size(), carga_maxima);
    } else {
      EXPECT_EQ(r.error().texto, incompleto) << c.caso;
    }
  }
}

TEST(ContenedorRespaldo, LaReglaDeLaContrasena) {
  const std::string doce = "abcdefghijkl";
  const auto repetir = [](std::string_view s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
  };
  const struct {
    std::string clave;
    bool acepta;
  } casos[] = {
      {doce, true},
      {"  " + doce + "\t\n", true},
      {" " + doce.substr(1) + " ", false},                 // 11 visible characters
      {"\u3000" + doce.substr(1) + "\u00a0", false},        // Unicode blanks count as blanks
      {repetir("a", 256), true},
      {repetir("a", 257), false},
      {repetir("é", 300), false},                           // 600 bytes, 300 characters
      {repetir("\U0001F600", 256), true},                   // 1,024 bytes
      {repetir("\U0001F600", 257), false},                  // 1,028 bytes
      {doce + std::string(1012, ' '), true},                // 1,024 bytes, trimmed to 12
      {doce + std::string(1013, ' '), false},               // 1,025 bytes
      {"", false},
      {std::string("abcdefghijk\xff", 12), false},          // not UTF-8
  };
  for (const auto& c : casos) {
    const auto r = comprobar_clave_respaldo(c.clave);
    EXPECT_EQ(r.has_value(), c.acepta) << c.clave.size() << " bytes";
    if (!r) {
      EXPECT_EQ(r.error().texto, clave_invalida);
    }
  }
}

TEST(ContenedorRespaldo, LosBlancosSonParteDeLaClave) {
  const std::string con_blancos = "  doce letras!  ";
  const std::string archivo = escribir({{tipo_fin, ""}}, con_blancos);
  EXPECT_TRUE(leer(archivo, con_blancos));
  EXPECT_EQ(leer(archivo, "doce letras!").error(), no_descifra);
  EXPECT_EQ(leer(archivo, " doce letras!  ").error(), no_descifra);
}

TEST(ContenedorRespaldo, LaMagiaSeMiraAntesQueLaClave) {
  std::string archivo = escribir({{tipo_fin, ""}});
  archivo.replace(0, 8, "ZULKXX01");
  EXPECT_EQ(leer(archivo, "corta").error(), no_compatible);
  EXPECT_EQ(leer("ZULK", "corta").error(), incompleto);
  // The magic is authenticated data: a company file relabelled as a server one does not open.
  std::string empresa = escribir({{tipo_fin, ""}}, clave, true);
  EXPECT_EQ(empresa.substr(0, 8), magia_empresa);
  empresa.replace(0, 8, magia_servidor);
  EXPECT_EQ(leer(empresa).error(), no_descifra);
}

TEST(ContenedorRespaldo, CadaDanoTieneSuTexto) {
  const std::vector<Registro> registros = {
      {tipo_cabecera, R"({"a":1})"}, {tipo_encabezado, "public.x(a)"}, {tipo_datos, "1\n2\n"}, {tipo_filas, "12345678"},
      {tipo_fin, ""}};
  const std::string bueno = escribir(registros);
  ASSERT_TRUE(leer_y_cerrar(bueno, 4));
  // Offsets of the records: 24 bytes of magic and salt, then length and body each.
  std::vector<std::size_t> inicio;
  for (std::size_t p = 24; p < bueno.size();) {
    inicio.push_back(p);
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bueno[p + i]); };
    p += 4 + ((std::size_t{b(0)} << 24) | (b(1) << 16) | (b(2) << 8) | b(3));
  }
  ASSERT_EQ(inicio.size(), 5u);
  const auto con_largo = [&](std::uint32_t l) {
    std::string a = bueno.substr(0, inicio[1]);
    a += {static_cast<char>(l >> 24), static_cast<char>(l >> 16), static_cast<char>(l >> 8), static_cast<char>(l)};
    return a + std::string(64, 'x');
  };
  std::string volteado = bueno;
  volteado[inicio[2] + 10] ^= 0x01;
  std::string cambiados = bueno.substr(0, inicio[1]) + bueno.substr(inicio[2], inicio[3] - inicio[2]) +
                          bueno.substr(inicio[1], inicio[2] - inicio[1]) + bueno.substr(inicio[3]);
  const struct {
    const char* caso;
    std::string archivo;
    std::string_view texto;
  } casos[] = {
      {"cut in the magic", bueno.substr(0, 5), incompleto},
      {"cut in the salt", bueno.substr(0, 20), incompleto},
      {"cut in a length", bueno.substr(0, inicio[2] + 2), incompleto},
      {"cut in a body", bueno.substr(0, inicio[2] + 9), incompleto},
      {"cut after a record", bueno.substr(0, inicio[3]), incompleto},
      {"cut before the end record", bueno.substr(0, inicio[4]), incompleto},
      {"last byte missing", bueno.substr(0, bueno.size() - 1), incompleto},
      {"a flipped byte", volteado, no_descifra},
      {"swapped records", cambiados, no_descifra},
      {"a length of 16", con_largo(16), incompleto},
      {"a length of 8,454,145", con_largo(8'454'145), incompleto},
      {"a byte after the end", bueno + "x", incompleto},
  };
  for (const auto& c : casos) {
    const auto r = leer_y_cerrar(c.archivo, 4);
    EXPECT_FALSE(r) << c.caso;
    if (!r) {
      EXPECT_EQ(r.error(), c.texto) << c.caso;
    }
  }
  // The end record must be empty and of its type.
  EXPECT_EQ(leer_y_cerrar(escribir({{tipo_fin, "x"}}), 0).error(), incompleto);
  EXPECT_EQ(leer_y_cerrar(escribir({{tipo_datos, ""}}), 0).error(), incompleto);
}

TEST(ContenedorRespaldo, LaHuellaEsElSha256DelArchivo) {
  CarpetaTemporal t;
  const fs::path ruta = t.ruta / "copia.zulk";
  std::string huella;
  {
    plataforma::Descriptor fd(::open(ruta.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    SalidaArchivo salida(fd.get());
    auto estado = escribir_cabecera_respaldo(salida, clave, false);
    ASSERT_TRUE(estado);
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(escribir_registro_respaldo(*estado, tipo_datos, aleatorios(10'000)));
    ASSERT_TRUE(escribir_registro_respaldo(*estado, tipo_fin, ""));
    huella = huella_respaldo(*estado);
    ASSERT_TRUE(salida.vaciar());
  }
  std::FILE* p = ::popen(("sha256sum " + ruta.string()).c_str(), "r");
  char linea[128] = {};
  ASSERT_TRUE(std::fgets(linea, sizeof linea, p));
  ::pclose(p);
  EXPECT_EQ(huella, std::string(linea, 64));
  EXPECT_EQ(leer_y_cerrar(leer_archivo(ruta), 40).value(), huella);
}

// Written from the format's description by an independent program (salt 00..0f, the password
// below); every later version must read it record by record with the same digest.
TEST(ContenedorRespaldo, ElArchivoConocidoSigueLeyendose) {
  const std::string archivo = leer_archivo(fs::path(ZULK_FUENTES) / "tests/datos/respaldo_conocido.zulk");
  ASSERT_EQ(archivo.size(), 221u);
  EntradaMemoria entrada(archivo);
  auto estado = leer_cabecera_respaldo(entrada, "  clave conocida de Zulk ");
  ASSERT_TRUE(estado);
  const std::vector<Registro> esperados = {{tipo_cabecera, R"({"conocido":true})"},
                                           {tipo_encabezado, "public.prueba(a,\"B\")"},
                                           {tipo_datos, "1\tuno\n2\t\\N\n"},
                                           {tipo_filas, std::string("\0\0\0\0\0\0\0\2", 8)}};
  for (const auto& e : esperados) {
    auto r = leer_registro_respaldo(*estado);
    ASSERT_TRUE(r) << r.error().texto;
    EXPECT_EQ(r->tipo, e.tipo);
    EXPECT_EQ(r->carga, e.carga);
  }
  EXPECT_EQ(cerrar_lectura_respaldo(*estado).value(), "485dfec3b2a930f8976fa42efe61f19108ee1c71b1b19197f03b86bfc6a73266");
}

}  // namespace
}  // namespace zulk::pruebas
