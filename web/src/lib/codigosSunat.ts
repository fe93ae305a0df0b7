// SUNAT's register codes look alike and mean different things: the book of a document, the
// electronic-books format and the SIRE file. One name each, so no code is mistaken for another.

/** Register of a tax document (the database's `libro` of a reference): purchases and sales. */
export const LIBRO_COMPRAS = "080000";
export const LIBRO_VENTAS = "140000";

/** Electronic books (PLE) formats of the purchase and sales registers. */
export const PLE_COMPRAS = "080100";
export const PLE_VENTAS = "140100";

/** SIRE files of the purchase (RCE) and sales (RVIE) registers. */
export const SIRE_COMPRAS = "080400";
export const SIRE_VENTAS = "140400";
