// The stored forms of a password: the PHC hash the program checks and the SCRAM verifier
// the database server checks.
#include "auth/credenciales.hpp"

#include <sodium.h>

#include <regex>

#include "entorno_sesion.hpp"

namespace zulk::auth {
namespace {

using pruebas::exigir;

// Checks how a password is kept in two places: as an Argon2 string that the program verifies
// itself, and as a SCRAM verifier that PostgreSQL uses for the user's own role. The role's name
// comes from the SHA-256 of the user name, and its password is the SHA-256 of the application
// password. The first tests need no database and compare against fixed forms, known digests and
// strings made by libsodium. The later ones store verifiers through public.zulk_enable_login and
// try real logins.
TEST(HashClaveApp, DaUnaCadenaPhcConLosParametrosFijosYUnaSalNueva) {
  const auto a = exigir(hash_clave_app("secreto"));
  const auto b = exigir(hash_clave_app("secreto"));
  // Unpadded base64 carries 6 bits per character, so 22 characters hold a 16-byte salt and 43 a
  // 32-byte hash.
  const std::regex forma(R"(\$argon2id\$v=19\$m=19456,t=2,p=1\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43})");
  EXPECT_TRUE(std::regex_match(a, forma)) << a;
  EXPECT_NE(a, b);
  EXPECT_TRUE(verificar_clave_app(a, "secreto"));
  EXPECT_TRUE(verificar_clave_app(b, "secreto"));
  EXPECT_FALSE(verificar_clave_app(a, "Secreto"));
  EXPECT_FALSE(verificar_clave_app(a, ""));
}

// Strings written by other encoders, with other parameters, verify by what they record.
TEST(VerificarClaveApp, UsaLosParametrosQueLaCadenaRegistra) {
  char otra[crypto_pwhash_argon2id_STRBYTES];
  // libsodium takes the memory in bytes and records it in KiB: 8 * 1024 * 1024 becomes m=8192.
  ASSERT_EQ(crypto_pwhash_argon2id_str(otra, "clave", 5, 1, 8 * 1024 * 1024), 0);
  EXPECT_TRUE(std::string_view(otra).starts_with("$argon2id$v=19$m=8192,t=1,p=1$")) << otra;
  EXPECT_TRUE(verificar_clave_app(otra, "clave"));
  EXPECT_FALSE(verificar_clave_app(otra, "clavo"));

  char argon2i[crypto_pwhash_argon2i_STRBYTES];
  // Three passes, because libsodium accepts no fewer for argon2i.
  ASSERT_EQ(crypto_pwhash_argon2i_str(argon2i, "clave", 5, 3, 8 * 1024 * 1024), 0);
  EXPECT_TRUE(verificar_clave_app(argon2i, "clave"));

  // The reference implementation's example: four lanes, a 24-byte hash.
  const char* referencia = "$argon2i$v=19$m=65536,t=2,p=4$c29tZXNhbHQ$RdescudvJCsgt3ub+b+dWRWJTmaaJObG";
  EXPECT_TRUE(verificar_clave_app(referencia, "password"));
}

TEST(LeerPhc, RechazaLoQueNoEsUnaCadenaPhc) {
  const auto bueno = exigir(hash_clave_app("x"));
  EXPECT_TRUE(leer_phc(bueno));
  // Cuts out "$salt$hash": the inner search finds the last dollar sign and the outer one the sign
  // before it. The entries that append this tail have a valid ending, so only their head can cause
  // the refusal.
  const std::string sal_hash = bueno.substr(bueno.rfind('$', bueno.rfind('$') - 1));
  // The form is strict: the leading dollar sign, a known algorithm, m, t and p all present and in
  // that order, no leading zero or minus sign, a nonempty salt and hash, base64 without padding,
  // and nothing after the hash.
  for (const std::string& malo : {
           std::string(""),
           std::string("texto plano"),
           std::string("argon2id$v=19$m=19456,t=2,p=1") + sal_hash,
           std::string("$bcrypt$v=19$m=19456,t=2,p=1") + sal_hash,
           std::string("$argon2id$v=19$m=19456,t=2") + sal_hash,
           std::string("$argon2id$v=19$t=2,m=19456,p=1") + sal_hash,
           std::string("$argon2id$v=19$m=19456,t=02,p=1") + sal_hash,
           std::string("$argon2id$v=19$m=-1,t=2,p=1") + sal_hash,
           std::string("$argon2id$v=19$m=19456,t=2,p=1$$"),
           std::string("$argon2id$v=19$m=19456,t=2,p=1$c2FsdA==$aGFzaA"),
           std::string("$argon2id$v=19$m=19456,t=2,p=1$c2FsdA$aGFz*A"),
           bueno + "$extra",
       }) {
    auto r = leer_phc(malo);
    EXPECT_FALSE(r) << malo;
    if (!r) {
      EXPECT_EQ(r.error(), "Hash inválido");
    }
    // The verifier answers a malformed string with a plain false, as it does a wrong password.
    EXPECT_FALSE(verificar_clave_app(malo, "x")) << malo;
  }
}

// A stored string naming parameters the server should not run is refused, not computed.
TEST(VerificarClaveApp, NoCorreParametrosDesmedidosNiVersionesAjenas) {
  const auto bueno = exigir(hash_clave_app("x"));
  const std::string sal_hash = bueno.substr(bueno.rfind('$', bueno.rfind('$') - 1));
  for (const std::string& ajena : {std::string("$argon2id$v=19$m=4194304,t=2,p=1") + sal_hash,
                                  std::string("$argon2id$v=19$m=19456,t=1000,p=1") + sal_hash,
                                  std::string("$argon2id$v=16$m=19456,t=2,p=1") + sal_hash,
                                  std::string("$argon2d$v=19$m=19456,t=2,p=1") + sal_hash}) {
    // The reader judges only the form and accepts these; the limits belong to verificar_clave_app.
    // The first asks for 4194304 KiB, which is 4 GiB, and the second for 1000 passes.
    EXPECT_TRUE(leer_phc(ajena)) << ajena;
    EXPECT_FALSE(verificar_clave_app(ajena, "x")) << ajena;
  }
}

TEST(RolDeUsuario, TomaElNombreTalCual) {
  // SHA-256("admin") = 8c6976e5b5410415bde908bd4dee15dfb167a9c873fc4bb8a81f6f2ab448a918
  EXPECT_EQ(rol_de_usuario("admin"), "zk_8c6976e5b5410415bde908bd4dee15dfb167a9c873fc4bb8a81f6f2ab448");
  EXPECT_EQ(rol_de_usuario("admin").size(), 63u);
  EXPECT_NE(rol_de_usuario("admin"), rol_de_usuario("Admin"));
  EXPECT_NE(rol_de_usuario("admin"), rol_de_usuario("admin "));
}

TEST(ClaveDeRol, EsElSha256EnHexadecimal) {
  EXPECT_EQ(clave_de_rol(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(clave_de_rol("admin"), "8c6976e5b5410415bde908bd4dee15dfb167a9c873fc4bb8a81f6f2ab448a918");
}

TEST(VerificadorScram, TieneLaFormaQueGuardaPostgresql) {
  const auto v = verificador_scram("clave");
  // The fields are the iteration count, a 16-byte salt and two 32-byte keys, here in padded
  // base64.
  const std::regex forma(R"(SCRAM-SHA-256\$16384:[A-Za-z0-9+/]{22}==\$[A-Za-z0-9+/]{43}=:[A-Za-z0-9+/]{43}=)");
  EXPECT_TRUE(std::regex_match(v, forma)) << v;
  EXPECT_NE(v, verificador_scram("clave"));
}

class CredencialesEnBase : public pruebas::PruebaSesion {};

// The program and the database derive the same role name.
TEST_F(CredencialesEnBase, ElNombreDelRolCoincideConPublicZulkRole) {
  // Capitals, outer spaces, accents and the empty name are where two separate implementations
  // could drift apart; a difference would leave a user without a matching role.
  for (const char* nombre : {"admin", "Admin", "admin ", " admin", "Ñandú Pérez", "", "usuario.con-signos_1"})
    EXPECT_EQ(uno("SELECT public.zulk_role($1)", nombre), rol_de_usuario(nombre)) << '"' << nombre << '"';
}

TEST_F(CredencialesEnBase, ElVerificadorDejaEntrarConLaClaveDelRolYNoConLaDeLaAplicacion) {
  // The verifier is made from the application password, yet it admits the digest that rol_entra
  // sends, so verificador_scram must apply clave_de_rol itself.
  exigir(superusuario().ejecutar("SELECT public.zulk_enable_login($1, $2)", "ana", verificador_scram("clave-ana")));
  EXPECT_TRUE(rol_entra("ana", "clave-ana"));
  EXPECT_FALSE(rol_entra("ana", "otra"));
  // The application password itself is not the role's password.
  EXPECT_FALSE(db::Conexion::conectar(pruebas::parametros_zulk(rol_de_usuario("ana"), "clave-ana")));
}

// Only a stored verifier is accepted: a password in clear never becomes a role password.
TEST_F(CredencialesEnBase, ZulkEnableLoginRechazaUnaClaveEnClaro) {
  // The 64 hex digits are the role's real password in clear, and the function must refuse them by
  // their form.
  auto r = superusuario().ejecutar("SELECT public.zulk_enable_login($1, $2)", "ana", clave_de_rol("clave-ana"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensaje, "Verificador de contraseña inválido");
  EXPECT_EQ(uno("SELECT count(*) FROM pg_roles WHERE rolname = $1", rol_de_usuario("ana")), "0");
}

// PostgreSQL's own error for a name already taken; the verifier appears neither in the
// error's fields nor in the server's log.
TEST_F(CredencialesEnBase, UnRolExistenteFallaConElErrorDePostgresqlSinMostrarElVerificador) {
  const auto v = verificador_scram("x");
  auto c = superusuario();
  exigir(c.ejecutar("SELECT public.zulk_enable_login($1, $2)", "ana", v));
  const char* valores[] = {"ana", v.c_str()};
  // Goes through libpq directly to read the error's fields one by one.
  PGresult* r = PQexecParams(c.nativo(), "SELECT public.zulk_enable_login($1, $2)", 2, nullptr, valores, nullptr,
                             nullptr, 0);
  ASSERT_EQ(PQresultStatus(r), PGRES_FATAL_ERROR);
  // 42710 is PostgreSQL's code for a duplicate object.
  EXPECT_STREQ(PQresultErrorField(r, PG_DIAG_SQLSTATE), "42710");
  EXPECT_EQ(std::string(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)),
            "role \"" + rol_de_usuario("ana") + "\" already exists");
  std::string campos;
  // A field the server did not send is null and is skipped. The texts are copied because PQclear
  // frees them.
  for (int campo : {PG_DIAG_MESSAGE_DETAIL, PG_DIAG_MESSAGE_HINT, PG_DIAG_CONTEXT, PG_DIAG_INTERNAL_QUERY})
    if (const char* t = PQresultErrorField(r, campo)) campos += t;
  PQclear(r);
  EXPECT_EQ(campos.find("SCRAM"), std::string::npos) << campos;
  const auto registro = pruebas::leer_archivo(pruebas::cluster().servidor().datos() / "start.log");
  // Shows first that the error reached the log; otherwise the absence checked next would prove
  // nothing.
  EXPECT_NE(registro.find("already exists"), std::string::npos);
  // The first dollar sign is at index 13, after "SCRAM-SHA-256", so searching from 14 finds the
  // one after the salt. What is looked for in the log is the pair of keys.
  EXPECT_EQ(registro.find(v.substr(v.find('$', 14))), std::string::npos);
}

}  // namespace
}  // namespace zulk::auth
