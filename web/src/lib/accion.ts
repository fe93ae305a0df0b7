// A screen's running command: busy while it runs, its failure kept as the text to show.
import { useCallback, useState } from "react";
import { textoDeFallo } from "./invocar";

export function useAccion() {
  const [ocupado, setOcupado] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const correr = useCallback(async (f: () => Promise<void>) => {
    setOcupado(true);
    setError(null);
    try {
      await f();
    } catch (fallo) {
      setError(textoDeFallo(fallo));
    } finally {
      setOcupado(false);
    }
  }, []);
  return { ocupado, error, setError, correr };
}
