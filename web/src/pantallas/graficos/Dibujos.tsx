// The drawings of the five charts; every mark, label and legend stays inside the chart's SVG, so
// the PNG shows what the screen shows.
import { useEffect, useId, useRef, useState, type ReactNode } from "react";
import { Area, AreaChart, Bar, BarChart, Cell, Pie, PieChart, ResponsiveContainer, Tooltip, XAxis, YAxis } from "recharts";
import { mostrarImporte } from "../../lib/dinero";
import { CUENTAS_DIBUJADAS } from "./graficos";
import { ejeVertical, enUnidades, etiquetaCompacta, gruposAnillo, marcasDias, type CuentaMes, type Mes } from "./mes";

const PRIMARIO = "var(--primary)";
const SECUNDARIO = "var(--chart-2)";
const COLORES_ANILLO = [PRIMARIO, SECUNDARIO, "#c69152", "#659b84", "#9881b3"];
const EJE = { fontSize: 11, fill: "var(--muted-foreground)" };
const ALTO_DIAS = 208;

export type SerieDia = "debe" | "acumulado" | "comprobantes";

const SERIES: Record<SerieDia, { nombre: string; color: string; importe: boolean }> = {
  debe: { nombre: "Debe", color: PRIMARIO, importe: true },
  acumulado: { nombre: "Debe acumulado", color: PRIMARIO, importe: true },
  comprobantes: { nombre: "Comprobantes", color: SECUNDARIO, importe: false },
};

function Globo({ children }: { children: ReactNode }) {
  return <div className="rounded-md border bg-popover px-2.5 py-1.5 text-xs text-popover-foreground shadow-md tabular-nums">{children}</div>;
}

/** Debe per day as bars; the running debe and the vouchers per day as areas. */
export function GraficoDias({ mes, serie }: { mes: Mes; serie: SerieDia }) {
  const gradiente = useId().replaceAll(":", "");
  const { nombre, color, importe } = SERIES[serie];
  const puntos = mes.dias.map((d) => {
    const exacto = serie === "comprobantes" ? d.comprobantes : serie === "debe" ? d.debe : d.acumulado;
    return { dia: d.dia, valor: typeof exacto === "bigint" ? enUnidades(exacto) : exacto, exacto };
  });
  const eje = ejeVertical(Math.max(0, ...puntos.map((p) => p.valor)), importe ? 0.01 : 1);
  const ejes = (
    <>
      <XAxis dataKey="dia" ticks={marcasDias(mes.dias.length)} interval={0} tick={EJE} tickLine={false} axisLine={false} />
      <YAxis domain={[0, eje.tope]} ticks={eje.marcas} tickFormatter={etiquetaCompacta} tick={EJE} tickLine={false} axisLine={false} width={44} />
      <Tooltip
        cursor={{ fill: "var(--muted)", opacity: 0.5 }}
        content={({ active, payload }) => {
          const p = active ? (payload?.[0]?.payload as (typeof puntos)[number] | undefined) : undefined;
          if (!p) return null;
          const valor = typeof p.exacto === "bigint" ? mostrarImporte(p.exacto) : p.exacto.toLocaleString("es-PE");
          return (
            <Globo>
              <p className="font-medium">{`Día ${p.dia}`}</p>
              <p>{`${nombre}: ${valor}`}</p>
            </Globo>
          );
        }}
      />
    </>
  );
  const margen = { top: 8, right: 8, bottom: 0, left: 0 };
  return (
    <ResponsiveContainer width="100%" height={ALTO_DIAS}>
      {serie === "debe" ? (
        <BarChart data={puntos} margin={margen}>
          {ejes}
          <Bar dataKey="valor" name={nombre} fill={color} radius={[2, 2, 0, 0]} isAnimationActive={false} />
        </BarChart>
      ) : (
        <AreaChart data={puntos} margin={margen}>
          <defs>
            <linearGradient id={gradiente} x1="0" y1="0" x2="0" y2="1">
              <stop offset="0%" stopColor={color} stopOpacity={0.5} />
              <stop offset="100%" stopColor={color} stopOpacity={0.04} />
            </linearGradient>
          </defs>
          {ejes}
          <Area type="monotone" dataKey="valor" name={nombre} stroke={color} strokeWidth={2} fill={`url(#${gradiente})`} isAnimationActive={false} />
        </AreaChart>
      )}
    </ResponsiveContainer>
  );
}

/** A text cut into at most two lines of about `ancho` characters, the second ending in "…" if cut. */
export function dosLineas(texto: string, ancho: number): string[] {
  const palabras = texto.trim().split(/\s+/);
  const lineas: string[] = [];
  let actual = "";
  for (const p of palabras) {
    const junta = actual ? `${actual} ${p}` : p;
    if (junta.length <= ancho || !actual) actual = junta;
    else {
      lineas.push(actual);
      actual = p;
    }
  }
  if (actual) lineas.push(actual);
  if (lineas.length <= 2 && lineas.every((l) => l.length <= ancho)) return lineas;
  const segunda = lineas.slice(1).join(" ");
  return [lineas[0].slice(0, ancho), `${(lineas.length > 1 ? segunda : lineas[0].slice(ancho)).slice(0, ancho - 1)}…`];
}

function useAncho(defecto: number) {
  const ref = useRef<HTMLDivElement>(null);
  const [ancho, setAncho] = useState(defecto);
  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    const medir = () => el.clientWidth > 0 && setAncho(el.clientWidth);
    medir();
    const observador = new ResizeObserver(medir);
    observador.observe(el);
    return () => observador.disconnect();
  }, []);
  return [ref, ancho] as const;
}

/** The ring of vouchers per journal, with its legend beside it. */
export function AnilloSubdiarios({ mes }: { mes: Mes }) {
  const [ref, ancho] = useAncho(320);
  const grupos = gruposAnillo(mes.subdiarios);
  const radio = Math.min(88, Math.round(0.2 * ancho));
  const alto = Math.max(2 * radio + 16, grupos.length * 40 + 8);
  const cx = radio + 8;
  const cy = alto / 2;
  const total = mes.comprobantes;
  const leyendaX = 2 * radio + 32;
  const caracteres = Math.max(8, Math.floor((ancho - leyendaX - 56) / 7));
  return (
    <div ref={ref} className="w-full">
      <PieChart width={ancho} height={alto}>
        <Pie
          data={grupos}
          dataKey="comprobantes"
          nameKey="nombre"
          cx={cx}
          cy={cy}
          outerRadius={radio}
          innerRadius={Math.round(radio * 0.7)}
          startAngle={90}
          endAngle={-270}
          stroke="var(--card)"
          strokeWidth={grupos.length > 1 ? 2 : 0}
          isAnimationActive={false}
        >
          {grupos.map((g, i) => (
            <Cell key={g.clave} fill={COLORES_ANILLO[i]} />
          ))}
        </Pie>
        <text x={cx} y={cy} textAnchor="middle" fontSize={total > 9999 ? 17 : 23} fontWeight={600} fill="var(--card-foreground)">
          {total.toLocaleString("es-PE")}
        </text>
        <text x={cx} y={cy + 18} textAnchor="middle" fontSize={11} fill="var(--muted-foreground)">
          {total === 1 ? "comprobante" : "comprobantes"}
        </text>
        {grupos.map((g, i) => {
          const y = cy + (i - (grupos.length - 1) / 2) * 40;
          const lineas = dosLineas(g.nombre, caracteres);
          return (
            <g key={g.clave}>
              <circle cx={leyendaX} cy={y} r={5} fill={COLORES_ANILLO[i]} />
              <text x={leyendaX + 14} y={y + (lineas.length > 1 ? -3 : 4)} fontSize={12} fill="var(--card-foreground)">
                {lineas.map((l, j) => (
                  <tspan key={j} x={leyendaX + 14} dy={j === 0 ? 0 : 14}>
                    {l}
                  </tspan>
                ))}
              </text>
              <text x={ancho - 8} y={y + 4} textAnchor="end" fontSize={12} fontWeight={600} fill="var(--card-foreground)">
                {g.comprobantes.toLocaleString("es-PE")}
              </text>
            </g>
          );
        })}
        <Tooltip
          content={({ active, payload }) => {
            const g = active ? (payload?.[0]?.payload as (typeof grupos)[number] | undefined) : undefined;
            if (!g) return null;
            const parte = total > 0 ? ((g.comprobantes * 100) / total).toFixed(1) : "0.0";
            return <Globo>{`${g.nombre} · ${g.comprobantes.toLocaleString("es-PE")} (${parte} %)`}</Globo>;
          }}
        />
      </PieChart>
    </div>
  );
}

type FilaCuenta = CuentaMes & { valorDebe: number; valorHaber: number };

/** Debe and haber of the six accounts with most movement, as pairs of horizontal bars. */
export function BarrasCuentas({ mes }: { mes: Mes }) {
  const filas: FilaCuenta[] = mes.cuentas.slice(0, CUENTAS_DIBUJADAS).map((c) => ({ ...c, valorDebe: enUnidades(c.debe), valorHaber: enUnidades(c.haber) }));
  const porCuenta = new Map(filas.map((f) => [f.cuenta, f]));
  const alto = 62 * filas.length + 32;
  const [ref, ancho] = useAncho(640);
  return (
    <div className="overflow-x-auto">
      <div ref={ref} className="min-w-[38rem]">
          <BarChart width={ancho} height={alto} data={filas} layout="vertical" margin={{ top: 32, right: 124, bottom: 0, left: 0 }} barSize={13} barGap={6}>
            <g>
              <rect x={216} y={6} width={10} height={10} rx={2} fill={PRIMARIO} />
              <text x={232} y={15} fontSize={12} fill="var(--card-foreground)">Debe</text>
              <rect x={282} y={6} width={10} height={10} rx={2} fill={SECUNDARIO} />
              <text x={298} y={15} fontSize={12} fill="var(--card-foreground)">Haber</text>
            </g>
            <XAxis type="number" hide />
            <YAxis
              type="category"
              dataKey="cuenta"
              width={208}
              tickLine={false}
              axisLine={false}
              interval={0}
              tick={({ x, y, payload }) => {
                const codigo = String(payload.value);
                const c = porCuenta.get(codigo);
                return (
                  <g transform={`translate(${Number(x) - 200},${y})`}>
                    <text x={0} y={-12} fontSize={12} fontWeight={700} fill="var(--card-foreground)">{codigo}</text>
                    <text x={0} y={2} fontSize={11} fill="var(--muted-foreground)">
                      {dosLineas(c?.descripcion ?? "", 34).map((l, j) => (
                        <tspan key={j} x={0} dy={j === 0 ? 0 : 13}>
                          {l}
                        </tspan>
                      ))}
                    </text>
                  </g>
                );
              }}
            />
            {filas.map((c, i) => {
              const y = 32 + 62 * i + 31;
              return (
                <g key={c.cuenta}>
                  <text x={ancho - 8} y={y - 6} textAnchor="end" fontSize={11} fill="var(--card-foreground)">{mostrarImporte(c.debe)}</text>
                  <text x={ancho - 8} y={y + 13} textAnchor="end" fontSize={11} fill="var(--muted-foreground)">{mostrarImporte(c.haber)}</text>
                </g>
              );
            })}
            <Tooltip
              cursor={{ fill: "var(--muted)", opacity: 0.5 }}
              content={({ active, payload }) => {
                const c = active ? (payload?.[0]?.payload as FilaCuenta | undefined) : undefined;
                if (!c) return null;
                return (
                  <Globo>
                    <p className="font-medium">{[c.cuenta, c.descripcion].filter(Boolean).join(" · ")}</p>
                    <p>{`Debe: ${mostrarImporte(c.debe)}`}</p>
                    <p>{`Haber: ${mostrarImporte(c.haber)}`}</p>
                  </Globo>
                );
              }}
            />
            <Bar dataKey="valorDebe" name="Debe" fill={PRIMARIO} radius={[0, 3, 3, 0]} isAnimationActive={false} />
            <Bar dataKey="valorHaber" name="Haber" fill={SECUNDARIO} radius={[0, 3, 3, 0]} isAnimationActive={false} />
          </BarChart>
      </div>
    </div>
  );
}
