// Serves zulk://app/: the embedded page with its policy headers, POST /invocar/<command> to
// the dispatcher and POST /plataforma/<operation> to the window, each reply a streamed body.
#include "ventana/esquema.hpp"

#include "comandos/cuerpo.hpp"
#include "comandos/limites.hpp"
#include "comun/http.hpp"

#include <libsoup/soup.h>

#include <cctype>
#include <iostream>
#include <functional>
#include <vector>

namespace zulk::ventana {

namespace {

using comandos::Json;

std::string_view texto(const char* s) { return s ? std::string_view(s) : std::string_view(); }

// A name that is not UTF-8 still gets its answer: the text is written with replacements.
std::string como_json(const std::string& s) { return Json(s).dump(-1, ' ', false, Json::error_handler_t::replace); }

void terminar_con(WebKitURISchemeRequest* pedido, GInputStream* cuerpo, gint64 largo, int estado, std::string_view tipo,
                  bool con_politica) {
  WebKitURISchemeResponse* r = webkit_uri_scheme_response_new(cuerpo, largo);
  const std::string t(tipo);
  // The page cannot see set_content_type: the header is what it reads.
  webkit_uri_scheme_response_set_content_type(r, t.c_str());
  SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(h, "Content-Type", t.c_str());
  soup_message_headers_append(h, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(h, "Cache-Control", con_politica ? "no-cache" : "no-store");
  if (con_politica) {
    const std::string politica(plataforma::politica_contenido());
    soup_message_headers_append(h, "Content-Security-Policy", politica.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(r, h);
  if (estado != 200) webkit_uri_scheme_response_set_status(r, estado, nullptr);
  webkit_uri_scheme_request_finish_with_response(pedido, r);
  g_object_unref(r);
  g_object_unref(cuerpo);
}

void terminar_texto(WebKitURISchemeRequest* pedido, int estado, std::string_view mensaje) {
  auto* cuerpo = g_memory_input_stream_new_from_data(g_strndup(mensaje.data(), mensaje.size()),
                                                     static_cast<gssize>(mensaje.size()), g_free);
  terminar_con(pedido, cuerpo, static_cast<gint64>(mensaje.size()), estado, "text/plain; charset=utf-8", true);
}

// Hands the body to `recibir` piece by piece, at most `limite` bytes; stops early when it
// returns false.
std::expected<void, std::string> leer_cuerpo(WebKitURISchemeRequest* pedido, std::uint64_t limite,
                                             const std::function<bool(std::string_view)>& recibir) {
  GInputStream* flujo = webkit_uri_scheme_request_get_http_body(pedido);
  if (!flujo) return {};
  std::vector<char> trozo(1 << 16);
  std::uint64_t total = 0;
  GError* error = nullptr;
  std::expected<void, std::string> r;
  for (;;) {
    const gssize n = g_input_stream_read(flujo, trozo.data(), trozo.size(), nullptr, &error);
    if (n <= 0) break;
    total += static_cast<std::uint64_t>(n);
    if (total > limite) {
      r = std::unexpected(std::string(comandos::solicitud_demasiado_grande));
      break;
    }
    if (!recibir(std::string_view(trozo.data(), static_cast<std::size_t>(n)))) break;
  }
  g_object_unref(flujo);
  if (error) {
    if (r) r = std::unexpected(std::string(error->message));
    g_error_free(error);
  }
  return r;
}

// The named arguments, read as the body arrives: an empty body is {}, as the other
// transport reads it.
std::expected<Json, std::string> leer_argumentos(WebKitURISchemeRequest* pedido, std::uint64_t limite) {
  comandos::LectorArgumentos lector(limite);
  auto leido = leer_cuerpo(pedido, limite, [&](std::string_view t) { return lector.agregar(t); });
  if (!leido) return std::unexpected(std::move(leido.error()));
  return lector.terminar();
}

void responder(comandos::Respuesta& respuesta, const comandos::Resultado& resultado) {
  if (resultado)
    respuesta.terminar(true, *resultado);
  else
    respuesta.terminar(false, resultado.error().json);
}

struct Cabeceras {
  std::vector<std::pair<std::string, std::string>> lista;
  static void agregar(const char* nombre, const char* valor, gpointer datos) {
    std::string n(nombre);
    for (auto& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static_cast<Cabeceras*>(datos)->lista.emplace_back(std::move(n), valor);
  }
};

}  // namespace

void etiquetar(WebKitWebView* vista, std::string_view etiqueta) {
  g_object_set_data_full(G_OBJECT(vista), "zulk-etiqueta", g_strndup(etiqueta.data(), etiqueta.size()), g_free);
}

std::string etiqueta_de(WebKitWebView* vista) {
  if (!vista) return {};
  return std::string(texto(static_cast<const char*>(g_object_get_data(G_OBJECT(vista), "zulk-etiqueta"))));
}

bool llamada_admitida(std::string_view etiqueta, std::string_view anfitrion, const char* origen) {
  return etiqueta == vista_principal && anfitrion == "app" && (!origen || texto(origen) == "zulk://app");
}


Esquema::Esquema(Archivos archivos, comandos::Despachador& despachador, Plataforma plataforma,
                 std::shared_ptr<Flujos> flujos)
    : archivos_(std::move(archivos)),
      despachador_(despachador),
      plataforma_(std::move(plataforma)),
      flujos_(std::move(flujos)) {}

void Esquema::registrar(WebKitWebContext* contexto) {
  webkit_web_context_register_uri_scheme(contexto, "zulk", atender, this, nullptr);
  // Secure gives the page crypto.subtle and randomUUID; local would break every fetch.
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(contexto), "zulk");
}

// Nothing thrown may cross back into WebKit's C code: a failure drops this request alone.
void Esquema::atender(WebKitURISchemeRequest* pedido, gpointer datos) {
  try {
    static_cast<Esquema*>(datos)->atender_pedido(pedido);
  } catch (const std::exception& e) {
    std::cerr << "zulk: una solicitud de la página falló por un error interno: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "zulk: una solicitud de la página falló por un error interno\n";
  }
}

void Esquema::atender_pedido(WebKitURISchemeRequest* pedido) {
  auto* self = this;
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(pedido), G_URI_FLAGS_ENCODED, nullptr);
  if (!uri) return terminar_texto(pedido, 400, "Dirección no válida");
  const std::string anfitrion(texto(g_uri_get_host(uri)));
  const std::string ruta(texto(g_uri_get_path(uri)));
  g_uri_unref(uri);
  const auto metodo = texto(webkit_uri_scheme_request_get_http_method(pedido));

  constexpr std::string_view invocar = "/invocar/", plataforma = "/plataforma/";
  const bool es_comando = ruta.starts_with(invocar), es_plataforma = ruta.starts_with(plataforma);
  if (!es_comando && !es_plataforma) {
    if (anfitrion != "app") return terminar_texto(pedido, 404, "No encontrado");
    if (!metodo.empty() && metodo != "GET" && metodo != "HEAD")
      return terminar_texto(pedido, 405, "Método no admitido");
    return self->servir_archivo(pedido, comun::decodificar_porcentajes(ruta));
  }
  if (metodo != "POST") return terminar_texto(pedido, 405, "Método no admitido");
  const auto nombre =
      comun::decodificar_porcentajes(std::string_view(ruta).substr(es_comando ? invocar.size() : plataforma.size()));
  // Decided before the body is touched: reading a Blob body from a foreign caller is how
  // WebKit crashes, and nothing of a refused call should be read at all.
  SoupMessageHeaders* cabeceras = webkit_uri_scheme_request_get_http_headers(pedido);
  const char* origen = cabeceras ? soup_message_headers_get_one(cabeceras, "Origin") : nullptr;
  const bool admitida =
      llamada_admitida(etiqueta_de(webkit_uri_scheme_request_get_web_view(pedido)), anfitrion, origen);
  self->llamar(pedido, nombre, es_plataforma, admitida);
}

void Esquema::servir_archivo(WebKitURISchemeRequest* pedido, std::string_view ruta) {
  const auto archivo = archivos_ ? archivos_(ruta) : std::nullopt;
  if (!archivo) return terminar_texto(pedido, 404, "No encontrado");
  // The embedded page lives as long as the program: the stream reads it in place.
  auto* cuerpo = g_memory_input_stream_new_from_data(archivo->contenido.data(),
                                                     static_cast<gssize>(archivo->contenido.size()), nullptr);
  terminar_con(pedido, cuerpo, static_cast<gint64>(archivo->contenido.size()), 200, archivo->tipo, true);
}

void Esquema::llamar(WebKitURISchemeRequest* pedido, std::string_view nombre, bool es_plataforma, bool admitida) {
  const std::string comando(nombre);
  const std::uint64_t limite = comandos::limite_de_cuerpo(comando);
  // The body is read before the reply starts; a refused call's body is never touched.
  std::expected<Json, std::string> argumentos = Json::object();
  std::string cuerpo;
  const bool crudo = !es_plataforma && comando == "guardar_reporte";
  if (admitida && crudo) {
    auto leido = leer_cuerpo(pedido, limite, [&](std::string_view t) {
      cuerpo.append(t);
      return true;
    });
    if (!leido) argumentos = std::unexpected(std::move(leido.error()));
  } else if (admitida) {
    argumentos = leer_argumentos(pedido, limite);
  }
  auto creada = RespuestaFlujo::crear(flujos_);
  if (!creada) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, creada.error().c_str());
    webkit_uri_scheme_request_finish_error(pedido, error);
    g_error_free(error);
    return;
  }
  // The headers go out now; the body follows line by line as the call writes it.
  terminar_con(pedido, creada->lectura, -1, 200, "application/x-ndjson", false);
  auto& respuesta = *creada->respuesta;
  const auto no_encontrada = [&] { respuesta.terminar(false, como_json(comandos::no_encontrado(comando))); };
  if (!admitida) return no_encontrada();
  if (!argumentos) return respuesta.terminar(false, como_json(argumentos.error()));

  if (es_plataforma) {
    const auto resultado = plataforma_ ? plataforma_(comando, *argumentos) : std::nullopt;
    if (!resultado) return no_encontrada();
    return responder(respuesta, *resultado);
  }

  comandos::Llamada llamada;
  llamada.comando = comando;
  llamada.vista = etiqueta_de(webkit_uri_scheme_request_get_web_view(pedido));
  llamada.respuesta = creada->respuesta;
  if (SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(pedido)) {
    Cabeceras c;
    soup_message_headers_foreach(h, Cabeceras::agregar, &c);
    llamada.cabeceras = std::move(c.lista);
  }
  // The one command that takes the file itself as its body.
  if (crudo)
    llamada.cuerpo = std::move(cuerpo);
  else
    llamada.argumentos = std::move(*argumentos);
  if (!despachador_.despachar(std::move(llamada))) no_encontrada();
}

}  // namespace zulk::ventana
