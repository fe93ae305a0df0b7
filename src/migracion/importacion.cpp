// The import runs on the server's own pool: operators may not create schemas nor write the
// company tables. The administrator is identified on the session's pool, before the long
// read and again after it.
#include "migracion/importacion.hpp"

#include <exception>
#include <set>

#include <fmt/format.h>

#include "db/arreglos.hpp"
#include "db/pool.hpp"
#include "migracion/escritor_json.hpp"
#include "migracion/escritura.hpp"
#include "migracion/importes.hpp"
#include "migracion/json_datos.hpp"
#include "migracion/pedido.hpp"
#include "migracion/turno.hpp"
#include "plataforma/uuid.hpp"
#include "respaldos/carga.hpp"

namespace zulk::migracion {

namespace {

using Fallo = std::unexpected<std::string>;

Fallo fallo(std::string texto) { return Fallo(std::move(texto)); }

Fallo fallo_bd(std::string_view paso, const db::ErrorBd& error) { return fallo(mensaje_registrado(paso, error)); }
Fallo fallo_de(std::string_view paso, const ErrorMigracion& error) { return fallo(mensaje_registrado(paso, error)); }

void avisar(const std::optional<comandos::Canal>& avance, std::string_view etapa, std::uint64_t hechos,
            std::uint64_t total) {
  if (avance) comandos::avisar_avance(*avance, etapa, hechos, total);
}

bool aceptada(const comandos::Modalidad& m) {
  const auto* o = std::get_if<comandos::Modalidad::Observaciones>(&m.valor);
  return o && o->acepto;
}

// The month totals as stored equal the preview's, as texts; and each month balances.
bool totales_iguales(const db::Resultado& r, const std::map<std::string, Mes>& meses) {
  if (static_cast<std::size_t>(r.filas()) != meses.size()) return false;
  for (int i = 0; i < r.filas(); ++i) {
    const auto m = meses.find(std::string(r.texto(i, 0)));
    if (m == meses.end()) return false;
    if (r.texto(i, 1) != std::to_string(m->second.asientos) || r.texto(i, 2) != std::to_string(m->second.partidas) ||
        r.texto(i, 3) != texto_importe(m->second.debe) || r.texto(i, 4) != texto_importe(m->second.haber) ||
        r.texto(i, 3) != r.texto(i, 4))
      return false;
  }
  return true;
}

// Inside the transaction: everything the company is made of.
std::expected<void, std::string> cargar(db::Conexion& c, const std::optional<comandos::Canal>& avance,
                                        const Confirmacion& p, const std::string& usuario, const DatosMigracion& d,
                                        const VistaPreviaMigracion& vista) {
  const std::string& ruc = p.pedido.ruc;
  auto admin = c.ejecutar("SELECT id FROM public.usuarios_sistema WHERE id=$1::uuid AND activo AND es_admin FOR SHARE",
                          usuario);
  if (!admin) return fallo_bd("administrador", admin.error());
  if (admin->filas() != 1) return fallo("Se requiere un administrador activo.");

  auto empresa = c.ejecutar("INSERT INTO public.empresas(ruc,razon_social,domicilio,moneda,ejercicio_inicial)\n"
                            "VALUES($1,$2,nullif($3,''),'PEN',$4) ON CONFLICT(ruc) DO NOTHING",
                            ruc, d.nombre, d.direccion, p.pedido.ejercicios.front());
  if (!empresa) return fallo_bd("empresa", empresa.error());
  if (empresa->afectadas() != 1) return fallo("El RUC ya existe en Zulk. No se reemplazó ningún dato.");

  // Eleven digits (validar_pedido), so the RUC goes into the text as it is.
  if (auto r = c.ejecutar_guion(respaldos::esquema_de_empresa(ruc)); !r) return fallo_bd("esquema", r.error());

  if (auto r = c.ejecutar("INSERT INTO public.periodos(ruc,ejercicio,mes) SELECT $1,a,m FROM unnest($2::int[]) a "
                          "CROSS JOIN generate_series(1,12) m",
                          ruc, db::Param::arreglo_texto(db::arreglo_enteros(p.pedido.ejercicios)));
      !r)
    return fallo_bd("períodos", r.error());

  for (const auto& [anio, referencia] : d.referencias)
    if (auto r = guardar_referencia(c, ruc, referencia); !r) return fallo_de("referencias", r.error());

  const Json cuentas(d.cuentas);
  if (auto r = c.ejecutar(fmt::format("INSERT INTO empresa_{}.plan_cuentas(codigo,descripcion,tipo) "
                                      "SELECT key,value,public.tipo_cuenta(key) FROM jsonb_each_text($1)",
                                      ruc),
                          db::Param::jsonb(cuentas.dump()));
      !r)
    return fallo_bd("plan de cuentas", r.error());
  if (auto r = aplicar_fichas(c, ruc, d.configuraciones, {}); !r) return fallo_de("fichas", r.error());

  Json terceros = Json::object();
  for (const auto& [codigo, t] : d.terceros) terceros[codigo] = valor_tercero(t);
  if (auto r = c.ejecutar("INSERT INTO public.terceros(ruc,codigo,nombre,tipo,persona,documento,numero,direccion)\n"
                          "SELECT $1,key,value->>'nombre',value->>'tipo',value->>'persona',value->>'documento',key,"
                          "value->>'direccion' FROM jsonb_each($2)",
                          ruc, db::Param::jsonb(terceros.dump()));
      !r)
    return fallo_bd("terceros", r.error());
  if (auto r = c.ejecutar("INSERT INTO public.subdiarios(ruc,clave,codigo,nombre)\n"
                          "SELECT $1,key,key,value FROM jsonb_each_text($2)",
                          ruc, db::Param::jsonb(Json(d.diarios).dump()));
      !r)
    return fallo_bd("subdiarios", r.error());
  if (auto r = insertar_plantillas(c, ruc, d.plantillas.filas); !r) return fallo_de("plantillas", r.error());

  const Json marca = {{"sistema", "mastercont"}, {"huella", p.huella}};
  if (!d.pendientes.empty()) {
    Json pendientes = Json::array();
    for (const Asiento& a : d.pendientes) pendientes.push_back(valor_asiento(a));
    auto r = c.ejecutar(
        "WITH grupos AS (SELECT (e.value->>'ejercicio')::int AS ejercicio,(e.value->>'mes')::int AS mes,"
        "jsonb_agg(jsonb_build_object('id',gen_random_uuid(),'original',e.value) ORDER BY e.ordinality) AS casos "
        "FROM jsonb_array_elements($3) WITH ORDINALITY e GROUP BY 1,2),"
        "hechos AS (UPDATE public.periodos p SET migracion=$4::jsonb||jsonb_build_object('casos',g.casos,"
        "'aceptado',now(),'usuario',u.id::text,'responsable',u.nombre_completo,'modalidad','observaciones') "
        "FROM grupos g, public.usuarios_sistema u "
        "WHERE u.id=$2::uuid AND p.ruc=$1 AND p.ejercicio=g.ejercicio AND p.mes=g.mes "
        "RETURNING jsonb_array_length(g.casos) AS n) "
        "SELECT coalesce(sum(n),0)::text FROM hechos",
        ruc, usuario, db::Param::jsonb(pendientes.dump()), db::Param::jsonb(marca.dump()));
    if (!r) return fallo_bd("pendientes", r.error());
    if (r->texto(0, 0) != std::to_string(d.pendientes.size()))
      return fallo("No se pudieron conservar todos los pendientes.");
  }

  // The vouchers go in with the triggers off, foreign keys included: row by row they were
  // most of the import's time. What the keys would refuse is looked for once, over all the
  // rows, and the monthly sums are made once at the end. The journal texts are written by each
  // chunk (public.importar_tramo) from the rows it inserts, while the requests are in memory:
  // the pass over the stored rows at the end took longer than all the chunks' texts together.
  // The user is held FOR SHARE above, and the periods, journals and third parties are this
  // transaction's own.
  if (auto r = c.ejecutar("SET LOCAL session_replication_role = replica"); !r) return fallo_bd("carga", r.error());
  const std::string cuentas_texto = cuentas.dump();
  auto siguiente = d.asientos.begin();
  for (std::size_t desde = 0; desde < d.asientos.size(); desde += asientos_por_tramo) {
    avisar(avance, "Importando asientos y partidas…", desde, d.asientos.size());
    // Each voucher's fingerprint text with its new id and the migration mark, written straight
    // into the chunk's list: adding them in the database wrote every request once more.
    std::string tramo;
    {
      SalidaTexto salida(tramo);
      EscritorJson j(salida);
      j.lista();
      for (std::size_t i = desde; i < std::min(d.asientos.size(), desde + asientos_por_tramo); ++i, ++siguiente)
        escribir_asiento_importado(j, *siguiente, plataforma::Uuid::v4().texto(), marca);
      j.fin_lista();
    }
    auto r = c.ejecutar("SELECT public.importar_tramo($1,$2::uuid,$3,$4)", ruc, usuario, db::Param::jsonb(std::move(tramo)),
                        db::Param::jsonb(cuentas_texto));
    if (!r) return fallo_bd("asientos", r.error());
  }
  // The statistics from before the load would give the reads below plans that scan one side
  // for every row of the other; they commit with the rows, for the reports after.
  if (auto r = c.ejecutar_guion(fmt::format(
          "SET LOCAL session_replication_role = origin; ANALYZE public.comprobantes, public.partidas, public.terceros, "
          "public.subdiarios, public.plantillas_asiento, public.periodos, empresa_{}.plan_cuentas",
          ruc));
      !r)
    return fallo_bd("estadísticas", r.error());
  auto sueltas = c.ejecutar(
      "SELECT EXISTS(SELECT FROM public.comprobantes c WHERE c.ruc=$1 AND ("
      "NOT EXISTS(SELECT FROM public.periodos p WHERE p.ruc=c.ruc AND p.ejercicio=c.ejercicio AND p.mes=c.mes) OR "
      "NOT EXISTS(SELECT FROM public.subdiarios s WHERE s.ruc=c.ruc AND s.clave=c.subdiario))) OR "
      "EXISTS(SELECT FROM public.partidas p WHERE p.ruc=$1 AND p.anexo IS NOT NULL AND "
      "NOT EXISTS(SELECT FROM public.terceros t WHERE t.ruc=p.ruc AND t.codigo=p.anexo))",
      ruc);
  if (!sueltas) return fallo_bd("referencias", sueltas.error());
  if (sueltas->texto(0, 0) != "f")
    return fallo_de("referencias", {ErrorMigracion::Clase::base_datos, "asientos sin período o subdiario, o partidas sin anexo", {}});
  if (auto r = c.ejecutar("SELECT zulk_derivados.rehacer_saldos($1)", ruc); !r) return fallo_bd("derivados", r.error());

  avisar(avance, "Verificando los totales del diario…", d.asientos.size(), d.asientos.size());
  auto totales = c.ejecutar(
      "SELECT to_char(c.fecha,'YYYY-MM'),count(distinct c.id),count(*),\n"
      "sum(p.debe)::text,sum(p.haber)::text FROM public.comprobantes c JOIN public.partidas p ON p.comprobante=c.id\n"
      "WHERE c.ruc=$1 GROUP BY 1",
      ruc);
  if (!totales) return fallo_bd("totales", totales.error());
  if (!totales_iguales(*totales, vista.meses))
    return fallo("Los totales del diario no coinciden con la vista previa. Se canceló la carga.");
  return {};
}

}  // namespace

std::expected<VistaPreviaMigracion, std::string> guardar_migracion(app::AppState& estado,
                                                                   const std::optional<comandos::Canal>& avance,
                                                                   const Confirmacion& p) {
  const auto turno = tomar_turno(estado);
  if (!turno) return fallo(turno.error());
  if (p.confirmacion != p.pedido.ruc || p.huella.empty()) return fallo("Confirma el RUC y revisa la vista previa.");

  std::expected<Analisis, std::string> analisis;
  try {
    analisis = analizar_copia(p.pedido, avance);
  } catch (const std::exception&) {
    return fallo("No se pudo analizar el origen.");
  }
  if (!analisis) return fallo(analisis.error());

  const auto admin = mismo_admin(estado, *turno, "Cambió la sesión. Vuelve a revisar los datos.");
  if (!admin) return fallo(admin.error());
  if (auto r = validar_pedido(p.pedido)) return fallo(*r);
  const DatosMigracion& datos = analisis->datos;
  const VistaPreviaMigracion& vista = analisis->vista;
  if (vista.huella != p.huella) return fallo("Los datos cambiaron desde la revisión. Vuelve a analizar la copia.");
  if (!vista.bloqueos.empty()) return fallo("Hay observaciones que impiden importar la empresa.");
  if (!datos.pendientes.empty() && !aceptada(p.modalidad))
    return fallo("Revisa los pendientes y acepta expresamente la importación con observaciones.");
  avisar(avance, "Creando la empresa, el plan de cuentas y los períodos…", 0, 0);

  auto prestada = admin->pool_servidor->tomar();
  if (!prestada) return fallo_bd("conexión", prestada.error());
  db::Conexion& c = **prestada;
  {
    auto tx = db::Transaccion::comenzar(c);
    if (!tx) return fallo_bd("transacción", tx.error());
    if (auto r = cargar(c, avance, p, admin->usuario_id, datos, vista); !r) return std::unexpected(r.error());
    avisar(avance, "Confirmando la importación…", 0, 0);
    if (auto r = tx->confirmar(); !r) return fallo_bd("confirmación", r.error());
  }
  return std::move(analisis->vista);
}

}  // namespace zulk::migracion
