// The catalogue of SUNAT's electronic-book formats: code, title, column titles and field rules.
// Each rule is a letter (n digits, a plain ASCII, t text, d decimal L.D, f date), a length and the
// marks "!" required, "*" part of the row key and "=" exact length.

export interface DefinicionFormato {
  codigo: string;
  titulo: string;
  /** Column titles, "Período" first and "Estado" last; empty for the PDF of notes. */
  campos: readonly string[];
  /** One rule per column, separated by blanks. */
  reglas: string;
}

export const CATALOGO_PLE: readonly DefinicionFormato[] = [
  {
    codigo: "010100",
    titulo: "Efectivo",
    campos: ["Período", "CUO", "Correlativo", "Cuenta", "Unidad operativa", "Centro de costo", "Moneda", "Tipo CP", "Serie", "Número", "Fecha contable", "Vencimiento", "Emisión", "Glosa", "Glosa adicional", "Debe", "Haber", "Vínculo CUO o CAR", "Estado"],
    reglas: "n8!*= t40!* a10!* n24!* a24 a24 a3!= n2!= a20 a20!* f10= f10= f10!= t200! t200 d12.2 d12.2 t92 n1!=",
  },
  {
    codigo: "010200",
    titulo: "Cuentas corrientes",
    campos: ["Período", "CUO", "Correlativo", "Banco", "Cuenta bancaria", "Fecha", "Medio de pago", "Concepto", "Tipo ID", "Identificación", "Nombre o razón social", "Transacción", "Debe", "Haber", "Estado"],
    reglas: "n8!*= t40!* a10!* n2!*= a30!* f10!= n3!= a200! a1!= a15! t200! a20! d12.2! d12.2! n1!=",
  },
  {
    codigo: "030100",
    titulo: "Estado de situación financiera",
    campos: ["Período", "Catálogo", "Rubro", "Saldo", "Estado"],
    reglas: "n8!*= n2!*= a6!* d12.2! n1!=",
  },
  {
    codigo: "030200",
    titulo: "10 · Efectivo y equivalentes",
    campos: ["Período", "Cuenta", "Banco", "Cuenta bancaria", "Moneda", "Deudor", "Acreedor", "Estado"],
    reglas: "n8!*= n24!* n2!*= a30!* a3!*= d12.2! d12.2! n1!=",
  },
  {
    codigo: "030300",
    titulo: "12 y 13 · Clientes",
    campos: ["Período", "CUO", "Correlativo", "Tipo ID", "Identificación", "Nombre o razón social", "Fecha de origen", "Importe", "Estado"],
    reglas: "n8!*= a40!* t10!* a1!*= a15!* t100! f10!= d12.2! n1!=",
  },
  {
    codigo: "030400",
    titulo: "14 · Personal, socios y directores",
    campos: ["Período", "CUO", "Correlativo", "Tipo ID", "Identificación", "Nombre o razón social", "Fecha de origen", "Importe", "Estado"],
    reglas: "n8!*= t40!* a10!* a1!*= a15!* t100! f10!= d12.2! n1!=",
  },
  {
    codigo: "030500",
    titulo: "16 y 17 · Otras cuentas por cobrar",
    campos: ["Período", "CUO", "Correlativo", "Tipo ID", "Identificación", "Nombre o razón social", "Fecha de origen", "Importe", "Estado"],
    reglas: "n8!*= t40!* a10!* a1!*= a15!* t100! f10!= d12.2! n1!=",
  },
  {
    codigo: "030600",
    titulo: "19 · Cobranza dudosa",
    campos: ["Período", "CUO", "Correlativo", "Tipo ID", "Identificación", "Nombre o razón social", "Tipo CP", "Serie", "Número", "Emisión", "Provisión", "Estado"],
    reglas: "n8!*= t40!* a10!* a1!*= a15!* t100! n2!= a24! a20! f10!= d12.2! n1!=",
  },
  {
    codigo: "030700",
    titulo: "20 y 21 · Existencias",
    campos: ["Período", "Catálogo", "Tipo de bien", "Código propio", "Catálogo externo", "Código externo", "Descripción", "Unidad", "Valuación", "Cantidad", "Costo unitario", "Costo total", "Estado"],
    reglas: "n8!*= n1!*= n2!*= a24!* n1= n128 t80! a3! n1!= d12.8! d12.8! d12.2! n1!=",
  },
  {
    codigo: "030800",
    titulo: "30 · Inversiones",
    campos: ["Período", "CUO", "Correlativo", "Tipo ID", "Identificación", "Nombre o razón social", "Título", "Valor nominal", "Cantidad", "Costo", "Provisión", "Estado"],
    reglas: "n8!*= t40!* a10!* a1!*= a15!* t100! n2!= d12.2! n12! d12.2! d12.2! n1!=",
  },
  {
    codigo: "030900",
    titulo: "34 · Intangibles",
    campos: ["Período", "CUO", "Correlativo", "Inicio", "Cuenta", "Intangible", "Valor", "Amortización", "Estado"],
    reglas: "n8!*= t40!* a10!* f10!= n24! t40! d12.2! d12.2! n1!=",
  },
  {
    codigo: "031100",
    titulo: "41 · Remuneraciones",
    campos: ["Período", "CUO", "Correlativo", "Cuenta", "Tipo ID", "Identificación", "Trabajador", "Nombre", "Saldo", "Estado"],
    reglas: "n8!*= t40!* a10!* n24!* a1!*= a15!* a11! t100! d12.2! n1!=",
  },
  {
    codigo: "031200",
    titulo: "42 y 43 · Proveedores",
    campos: ["Período", "CUO", "Correlativo", "Tipo ID", "Identificación", "Emisión", "Nombre o razón social", "Saldo", "Estado"],
    reglas: "n8!*= t40!* a10!* a1!*= a15!* f10!= t100! d12.2! n1!=",
  },
  {
    codigo: "031300",
    titulo: "46 y 47 · Otras cuentas por pagar",
    campos: ["Período", "CUO", "Correlativo", "Tipo ID", "Identificación", "Emisión", "Nombre o razón social", "Cuenta", "Saldo", "Estado"],
    reglas: "n8!*= t40!* a10!* a1!*= a15!* f10!= t100! n24! d12.2! n1!=",
  },
  {
    codigo: "031400",
    titulo: "Beneficios sociales",
    campos: ["Período", "CUO", "Correlativo", "Tipo ID", "Identificación", "Nombre o razón social", "Saldo", "Estado"],
    reglas: "n8!*= t40!* a10!* a1!*= a15!* t100! d12.2! n1!=",
  },
  {
    codigo: "031500",
    titulo: "37 · Activo diferido",
    campos: ["Período", "CUO", "Correlativo", "Tipo CP", "Serie", "Número", "Cuenta", "Concepto", "Saldo", "Adiciones", "Deducciones", "Estado"],
    reglas: "n8!*= t40!* a10!* n2= a20 a20 n24! t40! d12.2! d12.2 d12.2 n1!=",
  },
  {
    codigo: "031601",
    titulo: "50 · Capital",
    campos: ["Período", "Capital", "Valor unitario", "Suscritas", "Pagadas", "Estado"],
    reglas: "n8!*= d12.2! d12.2! d12.2! d12.2! n1!=",
  },
  {
    codigo: "031602",
    titulo: "Participaciones y accionistas",
    campos: ["Período", "Tipo ID", "Identificación", "Tipo de acción", "Nombre", "Cantidad", "Porcentaje", "Estado"],
    reglas: "n8!*= a1!*= a15!* n2!= t100! n12! d3.8! n1!=",
  },
  {
    codigo: "031700",
    titulo: "Balance de comprobación",
    campos: ["Período", "Cuenta", "Inicial D", "Inicial H", "Movimiento D", "Movimiento H", "Mayor D", "Mayor H", "Deudor", "Acreedor", "Transferencia D", "Transferencia H", "Activo", "Pasivo", "Pérdida naturaleza", "Ganancia naturaleza", "Adiciones", "Deducciones", "Estado"],
    reglas: "n8!*= n24!* d12.2! d12.2! d12.2! d12.2! d12.2! d12.2! d12.2! d12.2! d12.2! d12.2! d12.2! d12.2! d12.2! d12.2! d12.2 d12.2 n1!=",
  },
  {
    codigo: "031800",
    titulo: "Flujos de efectivo · directo",
    campos: ["Período", "Catálogo", "Rubro", "Saldo", "Estado"],
    reglas: "n8!*= n2!*= a6!* d12.2! n1!=",
  },
  {
    codigo: "031900",
    titulo: "Cambios en el patrimonio",
    campos: ["Período", "Catálogo", "Rubro", "Capital", "Acciones", "Capital adicional", "No realizados", "Reserva legal", "Otras reservas", "Acumulados", "Conversión", "Ajustes", "Resultado neto", "Revaluación", "Resultado", "Estado"],
    reglas: "n8!*= n2!*= a6!* d12.2! d12.2! d12.2! d12.2! d12.2! d12.2! d12.2! d12.2! d12.2! d12.2! d12.2! d12.2! n1!=",
  },
  {
    codigo: "032000",
    titulo: "Estado de resultados",
    campos: ["Período", "Catálogo", "Rubro", "Saldo", "Estado"],
    reglas: "n8!*= n2!*= a6!* d12.2! n1!=",
  },
  {
    codigo: "032300",
    titulo: "Notas a los estados financieros · PDF",
    campos: [],
    reglas: "",
  },
  {
    codigo: "032400",
    titulo: "Resultados integrales",
    campos: ["Período", "Catálogo", "Rubro", "Saldo", "Estado"],
    reglas: "n8!*= n2!*= a6!* d12.2! n1!=",
  },
  {
    codigo: "032500",
    titulo: "Flujos de efectivo · indirecto",
    campos: ["Período", "Catálogo", "Rubro", "Saldo", "Estado"],
    reglas: "n8!*= n2!*= a6!* d12.2! n1!=",
  },
  {
    codigo: "040100",
    titulo: "Retenciones de renta",
    campos: ["Período", "CUO", "Correlativo", "Pago", "Tipo ID", "Identificación", "Nombre o razón social", "Bruto", "Retenido", "Estado"],
    reglas: "n8!*= t40!* a10!* f10!= a1!= a15! t100! d12.2! d12.2! n1!=",
  },
  {
    codigo: "050100",
    titulo: "Diario",
    campos: ["Período", "CUO", "Correlativo", "Cuenta", "Unidad operativa", "Centro de costo", "Moneda", "Tipo ID emisor", "ID emisor", "Tipo CP", "Serie", "Número", "Fecha contable", "Vencimiento", "Emisión", "Glosa", "Glosa adicional", "Debe", "Haber", "Vínculo CUO o CAR", "Estado"],
    reglas: "n8!*= t40!* a10!* n24!* a24 a24 a3!= a1= a15= n2!= a20 a20!* f10= f10= f10!= t200! t200 d12.2! d12.2! t92 n1!=",
  },
  {
    codigo: "050200",
    titulo: "Diario simplificado",
    campos: ["Período", "CUO", "Correlativo", "Cuenta", "Unidad operativa", "Centro de costo", "Moneda", "Tipo ID emisor", "ID emisor", "Tipo CP", "Serie", "Número", "Fecha contable", "Vencimiento", "Emisión", "Glosa", "Glosa adicional", "Debe", "Haber", "Vínculo CUO o CAR", "Estado"],
    reglas: "n8!*= t40!* a10!* n24!* a24 a24 a3!= a1= a15= n2!= a20 a20!* f10= f10= f10!= t200! t200 d12.2! d12.2! t92 n1!=",
  },
  {
    codigo: "050300",
    titulo: "Plan del Diario",
    campos: ["Período", "Cuenta", "Descripción", "Plan", "Nombre del plan", "Cuenta corporativa", "Nombre corporativo", "Estado"],
    reglas: "n8!*= n24!* t100! n2!= t60 n24 t100 n1!=",
  },
  {
    codigo: "050400",
    titulo: "Plan del Diario simplificado",
    campos: ["Período", "Cuenta", "Descripción", "Plan", "Nombre del plan", "Cuenta corporativa", "Nombre corporativo", "Estado"],
    reglas: "n8!*= n24!* t100! n2!= t60 n24 t100 n1!=",
  },
  {
    codigo: "060100",
    titulo: "Mayor",
    campos: ["Período", "CUO", "Correlativo", "Cuenta", "Unidad operativa", "Centro de costo", "Moneda", "Tipo ID emisor", "ID emisor", "Tipo CP", "Serie", "Número", "Fecha contable", "Vencimiento", "Emisión", "Glosa", "Glosa adicional", "Debe", "Haber", "Vínculo CUO o CAR", "Estado"],
    reglas: "n8!*= t40!* a10!* n24!* t24 a24 a3!= a1= a15= n2!= a20 a20!* f10= f10= f10!= t200! t200 d12.2! d12.2! t92 n1!=",
  },
  {
    codigo: "070100",
    titulo: "Activos fijos",
    campos: ["Período", "CUO", "Correlativo", "Catálogo", "Código propio", "Catálogo externo", "Código externo", "Tipo de activo", "Cuenta", "Situación", "Descripción", "Marca", "Modelo", "Serie o placa", "Inicial", "Altas", "Mejoras", "Bajas", "Ajustes", "Revaluación voluntaria", "Reorganización", "Otras revaluaciones", "Ajuste inflación", "Adquisición", "Inicio uso", "Método", "Autorización", "Tasa", "Dep. anterior", "Dep. año", "Dep. bajas", "Dep. ajustes", "Dep. voluntaria", "Dep. reorganización", "Dep. otras", "Dep. inflación", "Estado"],
    reglas: "n8!*= t40!* a10!* n1!*= a24!* n1= n128 n1!= n24! a1!= t40! t20! t20! t30! d12.2! d12.2! d12.2! d12.2! d12.2! d12.2! d12.2! d12.2! d12.2! f10!= f10!= a1!= a20! d3.2! d12.2! d12.2! d12.2! d12.2! d12.2! d12.2! d12.2! d12.2! n1!=",
  },
  {
    codigo: "070300",
    titulo: "Activos · diferencias de cambio",
    campos: ["Período", "CUO", "Correlativo", "Catálogo", "Código propio", "Compra", "Valor inicial", "TC compra", "Valor actualizado", "TC cierre", "Diferencia", "Dep. año", "Dep. ajustada", "Dep. diferencia", "Estado"],
    reglas: "n8!*= t40!* a10!* n1!*= a24!* f10!= d12.2! d1.3! d12.2! d1.3! d12.2! d12.2! d12.2! d12.2! n1!=",
  },
  {
    codigo: "070400",
    titulo: "Arrendamiento financiero",
    campos: ["Período", "CUO", "Correlativo", "Catálogo", "Contrato", "Fecha contrato", "Activo", "Inicio", "Cuotas", "Monto", "Estado"],
    reglas: "n8!*= t40!* a10!* n1!*= a20!* f10!*= a24!* f10!= n5! d12.2! n1!=",
  },
  {
    codigo: "080100",
    titulo: "Compras",
    campos: ["Período", "CUO", "Correlativo", "Emisión", "Vencimiento", "Tipo CP", "Serie", "Año DAM", "Número", "Último número", "Tipo ID", "Identificación", "Nombre o razón social", "Base gravada", "IGV", "Base mixta", "IGV mixto", "Base sin crédito", "IGV sin crédito", "No gravadas", "ISC", "Bolsas", "Otros", "Total", "Moneda", "TC", "Fecha referencia", "Tipo referencia", "Serie referencia", "Aduana", "N.º referencia", "Fecha detracción", "Constancia", "Marca", "Clasificación", "Proyecto", "Error 1", "Error 2", "Error 3", "Error 4", "Indicador", "Estado"],
    reglas: "n8!*= t40!* a10!* f10!= f10= n2!= a20 n4= a20! n20 a1= a15 t100 d12.2 d12.2 d12.2 d12.2 d12.2 d12.2 d12.2 d12.2 d12.2 d12.2 d12.2! a3= d1.3 f10= n2= a20 a3= a20 f10= a24 n1= n1= t12= n1= n1= n1= n1= n1= n1!=",
  },
  {
    codigo: "080200",
    titulo: "No domiciliados",
    campos: ["Período", "CUO", "Correlativo", "Emisión", "Tipo CP", "Serie", "Número", "Base", "Otros", "Total", "Tipo sustento", "Serie sustento", "Año DAM", "Número sustento", "Retención", "Moneda", "TC", "País", "Proveedor", "Domicilio", "ID proveedor", "ID beneficiario", "Beneficiario", "País beneficiario", "Vínculo", "Renta bruta", "Deducción", "Renta neta", "Tasa", "Impuesto", "Convenio", "Exoneración", "Tipo renta", "Servicio", "Aplicación", "Estado"],
    reglas: "n8!*= t40!* a10!* f10!= a2!*= a20 a20!* d12.2 d12.2 d12.2! n2= a20 n4= a20 d12.2 a3!= d1.3 a4!= t100! t100 t15! t15 t100 a4= a2= d12.2 d12.2 d12.2 d3.2 d12.2 n2!= n1= n2!= n1= n1= n1!=",
  },
  {
    codigo: "080300",
    titulo: "Compras simplificado",
    campos: ["Período", "CUO", "Correlativo", "Emisión", "Vencimiento", "Tipo CP", "Serie", "Número", "Último número", "Tipo ID", "Identificación", "Nombre o razón social", "Base", "IGV", "Bolsas", "Otros", "Total", "Moneda", "TC", "Fecha referencia", "Tipo referencia", "Serie referencia", "N.º referencia", "Fecha detracción", "Constancia", "Marca", "Clasificación", "Error 1", "Error 2", "Error 3", "Indicador", "Estado"],
    reglas: "n8!*= t40!* a10!* f10!= f10= n2!= a20! a20! n20 a1= a15 t100 d12.2 d12.2 d12.2 d12.2 d12.2! a3= d1.3 f10= n2= a20 a20 f10= a24 n1= n1= n1= n1= n1= n1= n1!=",
  },
  {
    codigo: "090100",
    titulo: "Consignador",
    campos: ["Período", "Catálogo", "Tipo de bien", "Bien", "CUO", "Nombre", "Unidad", "Fecha guía", "Serie guía", "N.º guía", "Tipo CP", "Emisión", "Serie CP", "Número CP", "Fecha de entrega", "Tipo ID", "Identificación", "Nombre o razón social", "Entregadas", "Devueltas", "Vendidas", "Estado"],
    reglas: "n8!*= n1!*= n2!*= a24!* t40!* t80! a3! f10!= n20! n20! n2!= f10= a20! a20! f10!= a1!= a15! t100! d12.2! d12.2! d12.2! n1!=",
  },
  {
    codigo: "090200",
    titulo: "Consignatario",
    campos: ["Período", "Catálogo", "Tipo de bien", "Bien", "CUO", "Nombre", "Unidad", "Fecha guía", "Serie guía", "N.º guía", "Tipo CP", "Emisión", "Serie CP", "Número CP", "Fecha de entrega", "RUC", "Nombre", "Recibidas", "Devueltas", "Vendidas", "Estado"],
    reglas: "n8!*= n1!*= n2!*= a24!* t40!* t80! a3! f10!= n20! n20! n2!= f10!= a20! a20! f10!= n11!= t100! d12.2! d12.2! d12.2! n1!=",
  },
  {
    codigo: "100100",
    titulo: "Costo de ventas",
    campos: ["Período", "Inicial", "Producción", "Final", "Ajustes", "Estado"],
    reglas: "n8!*= d12.2! d12.2! d12.2! d12.2! n1!=",
  },
  {
    codigo: "100200",
    titulo: "Elementos del costo",
    campos: ["Período", "Materiales", "Mano de obra", "Otros directos", "Indirectos fijos", "Indirectos variables", "Otros indirectos", "Estado"],
    reglas: "n8!*= d12.2! d12.2! d12.2! d12.2! d12.2! d12.2! n1!=",
  },
  {
    codigo: "100300",
    titulo: "Costo de producción",
    campos: ["Período", "Producto", "Descripción", "Materiales", "Mano de obra", "Otros directos", "Indirectos fijos", "Indirectos variables", "Otros indirectos", "Inicial", "Final", "Agrupación", "Estado"],
    reglas: "n8!*= t10!* t100! d12.2! d12.2! d12.2! d12.2! d12.2! d12.2! d12.2! d12.2! n1!= n1!=",
  },
  {
    codigo: "100400",
    titulo: "Centros de costo",
    campos: ["Período", "Número", "Unidad", "Descripción unidad", "Centro", "Descripción centro", "Estado"],
    reglas: "n8!*= n24!* t24 t100 t24 t100 n1!=",
  },
  {
    codigo: "120100",
    titulo: "Inventario físico",
    campos: ["Período", "CUO", "Correlativo", "Anexo", "Catálogo", "Tipo de bien", "Código propio", "Catálogo externo", "Código externo", "Fecha", "Tipo CP", "Serie", "Número", "Operación", "Descripción", "Unidad", "Entrada", "Salida", "Estado"],
    reglas: "n8!*= t40!* a10!* n7!* n1!*= n2!*= a24!* n1= n128 f10!*= n2!*= a20!* a20!* n2!*= t80! a3! d12.2! d12.2! n1!=",
  },
  {
    codigo: "130100",
    titulo: "Inventario valorizado",
    campos: ["Período", "CUO", "Correlativo", "Anexo", "Catálogo", "Tipo de bien", "Código propio", "Catálogo externo", "Código externo", "Fecha", "Tipo CP", "Serie", "Número", "Operación", "Descripción", "Unidad", "Método", "Entra", "Costo entrada", "Total entrada", "Sale", "Costo salida", "Total salida", "Saldo", "Costo saldo", "Total saldo", "Estado"],
    reglas: "n8!*= t40!* a10!* n7!* n1!*= n2!*= a24!* n1= n128 f10!*= n2!*= a20!* a20!* n2!*= t80! a3! n1!= d12.8! d12.8! d20.2! d12.8! d12.8! d20.2! d12.8! d12.8! d12.2! n1!=",
  },
  {
    codigo: "140100",
    titulo: "Ventas e ingresos",
    campos: ["Período", "CUO", "Correlativo", "Emisión", "Vencimiento", "Tipo CP", "Serie", "Número", "Último número", "Tipo ID", "Identificación", "Nombre o razón social", "Exportación", "Base", "Descuento", "IGV", "Descuento IGV", "Exonerado", "Inafecto", "ISC", "Base IVAP", "IVAP", "Bolsas", "Otros", "Total", "Moneda", "TC", "Fecha referencia", "Tipo referencia", "Serie referencia", "N.º referencia", "Proyecto", "Error", "Indicador", "Estado"],
    reglas: "n8!*= t40!* a10!* f10= f10= n2!= a20! a20! n20 a1= a15 t100 d12.2 d12.2 d12.2 d12.2 d12.2 d12.2 d12.2 d12.2 d12.2 d12.2 d12.2 d12.2 d12.2 a3= d1.3 f10= n2= a20 a20 t12= n1= n1= n1!=",
  },
  {
    codigo: "140200",
    titulo: "Ventas simplificado",
    campos: ["Período", "CUO", "Correlativo", "Emisión", "Vencimiento", "Tipo CP", "Serie", "Número", "Último número", "Tipo ID", "Identificación", "Nombre o razón social", "Base", "IGV", "Bolsas", "Otros", "Total", "Moneda", "TC", "Fecha referencia", "Tipo referencia", "Serie referencia", "N.º referencia", "Error", "Indicador", "Estado"],
    reglas: "n8!*= t40!* a10!* f10= f10= n2!= a20! a20! n20 a1= a15 t100 d12.2 d12.2 d12.2 d12.2 d12.2 a3= d1.3 f10= n2= a20 a20 n1= n1= n1!=",
  },
];
