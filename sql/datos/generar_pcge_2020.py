#!/usr/bin/env python3
# Writes sql/03_pcge_2020.sql (the view public.pcge_2020) from sql/datos/pcge_2020.tsv.
# Run from the repository root after changing the catalogue; a test checks that the view
# holds exactly the rows of the file.
import pathlib

raiz = pathlib.Path(__file__).resolve().parents[2]
filas = [l.rstrip("\n").split("\t") for l in (raiz / "sql/datos/pcge_2020.tsv").read_text(encoding="utf-8").splitlines(True)][1:]
for codigo, descripcion in filas:
    assert codigo.isdigit() and 2 <= len(codigo) <= 6, codigo
valores = ",\n".join("  ('%s', '%s')" % (c, d.replace("'", "''")) for c, d in filas)
texto = f"""-- The PCGE 2020 general chart of accounts as the view public.pcge_2020 (1,961 rows),
-- the source of a new company's chart "base". Generated from sql/datos/pcge_2020.tsv;
-- regenerate it from that file rather than editing the rows by hand.
CREATE OR REPLACE VIEW public.pcge_2020 AS
SELECT t.codigo, t.descripcion,
       CASE length(t.codigo) WHEN 2 THEN 'Cuenta' WHEN 3 THEN 'Subcuenta' WHEN 4 THEN 'Divisionaria'
                             ELSE 'Detalle' END AS tipo
FROM (VALUES
{valores}
) AS t(codigo, descripcion);

-- Read only by public.alta_contable, which runs with its owner's rights.
REVOKE ALL ON public.pcge_2020 FROM PUBLIC;
REVOKE ALL ON public.pcge_2020 FROM zulk_operadores;
"""
(raiz / "sql/03_pcge_2020.sql").write_text(texto, encoding="utf-8")
