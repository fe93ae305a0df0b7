// The calendar script run in SUNAT's query page. It depends on the page's month picker and
// day cells only; when SUNAT changes that markup, this is the piece to adapt. Each
// evaluation calls it once: null means "not ready, call again".
#include "cambios/portal.hpp"

namespace zulk::cambios {

const std::string_view guion_calendario = R"js(// Zulk: the day rows of a month of SUNAT's exchange-rate calendar, or null.
(function (anio, mes) {
  var marca = "_" + anio + "_" + mes + "_";
  var celdas = Array.prototype.slice.call(document.querySelectorAll("td.calendar-day.current"));
  if (celdas.length === 0) return null;
  if (!celdas[0].classList.contains(marca + "1")) {
    if (window.zulkBuscando) return null;
    if (!celdas.some(function (c) { return (c.innerText || "").indexOf("Venta") >= 0; })) return null;
    var selector = document.querySelector("#fecAsistenciaBusqDiv");
    var buscar = document.querySelector("#btnBuscarAsistencias");
    if (!selector || !buscar) return null;
    if (!selector.querySelector(".datepicker-months")) {
      var abrir = selector.querySelector(".input-group-addon");
      if (abrir) abrir.click();
    }
    var meses = selector.querySelector(".datepicker-months");
    if (!meses) return null;
    var titulo = meses.querySelector(".picker-switch");
    var mostrado = Number(titulo ? titulo.textContent.trim() : NaN);
    if (mostrado !== anio) {
      var paso = meses.querySelector(mostrado > anio ? ".prev" : ".next");
      if (paso) paso.click();
      return null;
    }
    var elegido = meses.querySelectorAll(".month")[mes - 1];
    if (!elegido || elegido.classList.contains("disabled")) return null;
    window.zulkBuscando = true;
    elegido.click();
    buscar.click();
    return null;
  }
  var filas = [];
  for (var i = 0; i < celdas.length; i++) {
    var texto = (celdas[i].innerText || "").trim();
    if (/^\d{1,2}$/.test(texto)) continue;
    var m = /^(\d{1,2})\s+Compra\s+(\d+\.\d+)\s+Venta\s+(\d+\.\d+)$/.exec(texto);
    if (!m || !celdas[i].classList.contains(marca + Number(m[1]))) return null;
    filas.push([Number(m[1]), m[2], m[3]]);
  }
  return filas.length > 0 ? filas : null;
})
()js";

}  // namespace zulk::cambios
