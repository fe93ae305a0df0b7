// Small UBL vouchers and SUNAT receipts written by the tests and the benchmark.
#pragma once

#include <string>
#include <vector>

#include <fmt/format.h>

namespace zulk::pruebas {

struct LineaXml {
  std::string base = "100.00";
  std::string igv = "18.00";
  std::string descripcion = "Cemento Andino x 42 kg";
  std::string cantidad = "1";
};

struct ComprobanteXml {
  std::string raiz = "Invoice";  // Invoice, CreditNote or DebitNote
  std::string tipo = "01";       // InvoiceTypeCode of an Invoice
  std::string id = "F001-123";
  std::string emisor = "20123456789";
  std::string receptor = "20100000001";
  std::string fecha = "2024-03-10";
  std::string moneda = "PEN";
  std::string base = "100.00", igv = "18.00", total = "118.00";
  std::string esquema = "1000";
  std::vector<LineaXml> lineas = {LineaXml{}};
  std::string extra;  // more children of the root, as written

  static std::string impuesto(const std::string& base, const std::string& igv, const std::string& moneda,
                              const std::string& esquema = "1000") {
    return fmt::format(
        "<cac:TaxTotal><cbc:TaxAmount currencyID=\"{2}\">{1}</cbc:TaxAmount><cac:TaxSubtotal>"
        "<cbc:TaxableAmount currencyID=\"{2}\">{0}</cbc:TaxableAmount><cbc:TaxAmount currencyID=\"{2}\">{1}</cbc:TaxAmount>"
        "<cac:TaxCategory><cac:TaxScheme><cbc:ID>{3}</cbc:ID></cac:TaxScheme></cac:TaxCategory></cac:TaxSubtotal>"
        "</cac:TaxTotal>",
        base, igv, moneda, esquema);
  }

  std::string texto() const {
    const std::string linea = raiz == "Invoice" ? "InvoiceLine" : raiz == "CreditNote" ? "CreditNoteLine" : "DebitNoteLine";
    const std::string cantidad =
        raiz == "Invoice" ? "InvoicedQuantity" : raiz == "CreditNote" ? "CreditedQuantity" : "DebitedQuantity";
    const std::string totales = raiz == "DebitNote" ? "RequestedMonetaryTotal" : "LegalMonetaryTotal";
    std::string x = fmt::format("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<{} xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:{}-2\" "
                                "xmlns:cac=\"urn:cac\" xmlns:cbc=\"urn:cbc\">\n<cbc:ID>{}</cbc:ID><cbc:IssueDate>{}</cbc:IssueDate>",
                                raiz, raiz, id, fecha);
    if (raiz == "Invoice") x += fmt::format("<cbc:InvoiceTypeCode listID=\"0101\">{}</cbc:InvoiceTypeCode>", tipo);
    x += fmt::format("<cbc:DocumentCurrencyCode>{}</cbc:DocumentCurrencyCode>", moneda);
    x += fmt::format("<cac:AccountingSupplierParty><cac:Party><cac:PartyIdentification><cbc:ID schemeID=\"6\">{}</cbc:ID>"
                     "</cac:PartyIdentification></cac:Party></cac:AccountingSupplierParty>",
                     emisor);
    x += fmt::format("<cac:AccountingCustomerParty><cac:Party><cac:PartyIdentification><cbc:ID schemeID=\"6\">{}</cbc:ID>"
                     "</cac:PartyIdentification></cac:Party></cac:AccountingCustomerParty>",
                     receptor);
    x += extra;
    x += impuesto(base, igv, moneda, esquema);
    x += fmt::format("<cac:{0}><cbc:LineExtensionAmount currencyID=\"{1}\">{2}</cbc:LineExtensionAmount>"
                     "<cbc:TaxInclusiveAmount currencyID=\"{1}\">{3}</cbc:TaxInclusiveAmount>"
                     "<cbc:PayableAmount currencyID=\"{1}\">{3}</cbc:PayableAmount></cac:{0}>",
                     totales, moneda, base, total);
    for (std::size_t i = 0; i < lineas.size(); ++i) {
      const LineaXml& l = lineas[i];
      x += fmt::format("<cac:{0}><cbc:ID>{1}</cbc:ID><cbc:{2} unitCode=\"NIU\">{3}</cbc:{2}>"
                       "<cbc:LineExtensionAmount currencyID=\"{4}\">{5}</cbc:LineExtensionAmount>{6}"
                       "<cac:Item><cbc:Description><![CDATA[{7}]]></cbc:Description></cac:Item></cac:{0}>",
                       linea, i + 1, cantidad, l.cantidad, moneda, l.base, impuesto(l.base, l.igv, moneda), l.descripcion);
    }
    return x + fmt::format("</{}>\n", raiz);
  }
};

// SUNAT's receipt of a voucher `id` of type `tipo` (none: no DocumentTypeCode).
inline std::string cdr_xml(const std::string& id, const std::string& codigo = "0", const std::string& tipo = "01",
                           const std::string& receptor = "20123456789") {
  return fmt::format(
      "<?xml version=\"1.0\"?><ar:ApplicationResponse xmlns:ar=\"urn:ar\" xmlns:cac=\"urn:cac\" xmlns:cbc=\"urn:cbc\">"
      "<cbc:ID>{0}</cbc:ID><cac:ReceiverParty><cac:PartyIdentification><cbc:ID>{3}</cbc:ID></cac:PartyIdentification>"
      "</cac:ReceiverParty><cac:DocumentResponse><cac:Response><cbc:ReferenceID>{0}</cbc:ReferenceID>"
      "<cbc:ResponseCode>{1}</cbc:ResponseCode></cac:Response><cac:DocumentReference><cbc:ID>{0}</cbc:ID>{2}"
      "</cac:DocumentReference></cac:DocumentResponse></ar:ApplicationResponse>",
      id, codigo, tipo.empty() ? "" : "<cbc:DocumentTypeCode>" + tipo + "</cbc:DocumentTypeCode>", receptor);
}

inline std::string pdf_de(const std::string& texto = "documento") { return "%PDF-1.4\n" + texto + "\n%%EOF\n"; }

}  // namespace zulk::pruebas
