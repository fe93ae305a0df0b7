// Certificate making with OpenSSL: a fresh key, a random serial, valid from now for a century.
#include "db/certificado.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "comun/openssl.hpp"
#include "comun/temporal.hpp"
#include "plataforma/descriptor.hpp"

namespace zulk::db {

namespace fs = std::filesystem;

namespace {

using comun::Liberar;
using Clave = comun::ClaveEvp;
using Certificado = comun::CertificadoX509;
using Bio = comun::BioSsl;

std::unexpected<std::string> fallo(std::string_view que) { return std::unexpected("certificado TLS: " + std::string(que)); }

std::string texto_de(BIO* b) {
  char* datos = nullptr;
  const long n = BIO_get_mem_data(b, &datos);
  return std::string(datos, static_cast<std::size_t>(n));
}

bool extension(X509* x, int nid, const char* valor) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
  X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
  if (!e) return false;
  const bool bien = X509_add_ext(x, e, -1) == 1;
  X509_EXTENSION_free(e);
  return bien;
}

// Through a synced temporary file in the same folder, handed to the account before the
// rename, so the server never sees a half-written or foreign-owned file.
std::expected<void, std::string> escribir(const fs::path& datos, const char* nombre, std::string_view texto,
                                          mode_t modo, const Cuenta& cuenta) {
  plataforma::Descriptor dir(::open(datos.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return std::unexpected(datos.string() + ": " + std::strerror(errno));
  auto temporal = comun::crear_temporal(dir.get(), modo);
  if (!temporal) return std::unexpected(datos.string() + ": " + temporal.error());
  auto hecho = comun::escribir_y_sincronizar(temporal->fd.get(), texto);
  if (hecho && ::close(temporal->fd.soltar()) != 0) hecho = std::unexpected(std::string(std::strerror(errno)));
  if (hecho) hecho = entregar(cuenta, datos / temporal->nombre);
  if (hecho && ::renameat(dir.get(), temporal->nombre.c_str(), dir.get(), nombre) != 0)
    hecho = std::unexpected(std::string(std::strerror(errno)));
  if (!hecho) {
    ::unlinkat(dir.get(), temporal->nombre.c_str(), 0);
    return std::unexpected((datos / nombre).string() + ": " + hecho.error());
  }
  return {};
}

}  // namespace

std::expected<CertificadoPem, std::string> crear_certificado(std::string_view nombre) {
  Clave clave(EVP_EC_gen("P-256"));
  if (!clave) return fallo("no se pudo crear la clave");
  Certificado x(X509_new());
  if (!x || X509_set_version(x.get(), 2) != 1) return fallo("no se pudo crear");
  std::unique_ptr<BIGNUM, Liberar<BIGNUM, BN_free>> serie(BN_new());
  if (!serie || BN_rand(serie.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
      !BN_to_ASN1_INTEGER(serie.get(), X509_get_serialNumber(x.get())))
    return fallo("sin número de serie");
  if (!X509_gmtime_adj(X509_getm_notBefore(x.get()), -3600) ||
      !X509_time_adj_ex(X509_getm_notAfter(x.get()), 36500, 0, nullptr))
    return fallo("sin vigencia");
  X509_NAME* sujeto = X509_get_subject_name(x.get());
  const std::string cn(nombre);
  if (X509_NAME_add_entry_by_txt(sujeto, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.c_str()), -1,
                                 -1, 0) != 1 ||
      X509_set_issuer_name(x.get(), sujeto) != 1 || X509_set_pubkey(x.get(), clave.get()) != 1)
    return fallo("sin nombre");
  if (!extension(x.get(), NID_basic_constraints, "critical,CA:TRUE") ||
      !extension(x.get(), NID_key_usage, "critical,digitalSignature,keyCertSign") ||
      !extension(x.get(), NID_subject_key_identifier, "hash"))
    return fallo("sin extensiones");
  if (X509_sign(x.get(), clave.get(), EVP_sha256()) <= 0) return fallo("no se pudo firmar");
  Bio c(BIO_new(BIO_s_mem())), k(BIO_new(BIO_s_mem()));
  if (!c || !k || PEM_write_bio_X509(c.get(), x.get()) != 1 ||
      PEM_write_bio_PrivateKey(k.get(), clave.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
    return fallo("no se pudo escribir");
  return CertificadoPem{texto_de(c.get()), texto_de(k.get())};
}

std::expected<void, std::string> asegurar_certificado(const fs::path& datos, const Cuenta& cuenta) {
  std::error_code ec;
  if (fs::exists(datos / archivo_certificado, ec) && fs::exists(datos / archivo_clave_tls, ec)) return {};
  auto nuevo = crear_certificado("Zulk");
  if (!nuevo) return std::unexpected(nuevo.error());
  // The key first: a certificate without its key is never left behind.
  auto clave = escribir(datos, archivo_clave_tls, nuevo->clave, 0600, cuenta);
  OPENSSL_cleanse(nuevo->clave.data(), nuevo->clave.size());
  if (!clave) return clave;
  return escribir(datos, archivo_certificado, nuevo->certificado, 0644, cuenta);
}

}  // namespace zulk::db
