// CommonJS bundles are the `default` export both in the page's build and under node.
export const modulo = <T extends object>(m: T | { default: T }): T => ("default" in m && m.default ? m.default : (m as T));
