// The charts' PNG in the desktop window: a chart's SVG, styles written in and loaded as a data
// address under the page's scheme and content policy, draws onto a canvas that stays readable.
#include "entorno.hpp"

namespace zulk::pruebas {
namespace {

using Lienzo = ConVentana;

// The steps the page takes: an image from the SVG text, drawn at twice the size, then read
// back (getImageData throws on a tainted canvas) and encoded as PNG.
const char* const kDibujar = R"js(
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 100 50">
    <defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0%" style="stop-color:rgb(133, 57, 83);stop-opacity:1"/>
      <stop offset="100%" style="stop-color:rgb(133, 57, 83);stop-opacity:1"/></linearGradient></defs>
    <rect x="0" y="0" width="100" height="50" style="fill:url(#g)"/>
    <text x="4" y="20" style="fill:rgb(255, 255, 255);font-size:12px;font-family:Arial">5 K</text></svg>`;
  const imagen = new Image();
  await new Promise((ok, mal) => {
    imagen.onload = ok;
    imagen.onerror = () => mal(new Error("la imagen no cargó"));
    imagen.src = "data:image/svg+xml;charset=utf-8," + encodeURIComponent(svg);
  });
  const lienzo = document.createElement("canvas");
  lienzo.width = 400;
  lienzo.height = 200;
  const ctx = lienzo.getContext("2d");
  ctx.scale(2, 2);
  ctx.drawImage(imagen, 0, 0, 200, 100);
  let pixel;
  try {
    pixel = Array.from(ctx.getImageData(300, 180, 1, 1).data).join(",");
  } catch (e) {
    return "manchado: " + e.name;
  }
  const png = await new Promise((ok) => lienzo.toBlob(ok, "image/png"));
  const cabecera = png ? Array.from(new Uint8Array(await png.slice(0, 4).arrayBuffer())).join(",") : "sin png";
  return pixel + "|" + cabecera;
)js";

TEST_F(Lienzo, UnSvgConSusEstilosEscritosSeDibujaYSeLeeComoPng) {
  auto& e = abrir();
  ASSERT_EQ(script(e.vista(), "return location.origin;"), "zulk://app");
  // The gradient's colour at the bottom right, and the PNG signature.
  EXPECT_EQ(script(e.vista(), kDibujar), "133,57,83,255|137,80,78,71");
}

}  // namespace
}  // namespace zulk::pruebas
