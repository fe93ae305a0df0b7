// Owning pointers of OpenSSL objects, each freed by its own function.
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace zulk::comun {

template <class T, void (*F)(T*)>
struct Liberar {
  void operator()(T* p) const { F(p); }
};
using ClaveEvp = std::unique_ptr<EVP_PKEY, Liberar<EVP_PKEY, EVP_PKEY_free>>;
using CertificadoX509 = std::unique_ptr<X509, Liberar<X509, X509_free>>;
using BioSsl = std::unique_ptr<BIO, Liberar<BIO, BIO_free_all>>;

}  // namespace zulk::comun
