// Joins the services' operations and the station's tools with the contract and
// registers them, once per page: the access comes from the contract, the work
// from the service or the tool.
import { registerOperations } from "../core/ops";
import type { OpContext, OperationEntry, StationContext, ToolContext } from "../core/ops";
import { onSessionStart } from "../core/db";
import { lanStationOperations } from "../lan/lan_service";
import { serviceOperations, sessionStarts, stationOperations } from "../services";
import { CONTRACT, type OpName, type OpResult, type StationOpName, type ToolOpName, type TxOpName } from "./contract";
import { mailStationOperations } from "./mail_tools";
import { setupTools, stationTools } from "./station_tools";

type Returns<R> = R | Promise<R>;
type TxImplementations = { [N in TxOpName]: (ctx: OpContext, arg: unknown) => Returns<OpResult<N>> };
type ToolImplementations = { [N in ToolOpName]: (ctx: ToolContext, arg: unknown) => Returns<OpResult<N>> };
type StationImplementations = { [N in StationOpName]: (ctx: StationContext, arg: unknown) => Returns<OpResult<N>> };

// Each implementation's result must be the contract's; a name on one side only is an error.
const stationWork = { ...stationOperations, ...lanStationOperations, ...setupTools, ...mailStationOperations };
const tx: TxImplementations = serviceOperations satisfies TxImplementations;
const tools: ToolImplementations = stationTools satisfies ToolImplementations;
const station: StationImplementations = stationWork satisfies StationImplementations;
type Unknown = Exclude<keyof typeof serviceOperations | keyof typeof stationTools | keyof typeof stationWork, OpName>;
const noUnknownNames: [Unknown] extends [never] ? true : Unknown = true;
void noUnknownNames;

function entry(name: OpName): OperationEntry {
  const spec = CONTRACT[name];
  switch (spec.kind) {
    case "station":
      return spec.access === "not_set_up"
        ? { access: "not_set_up", run: station[name as StationOpName] }
        : { access: "station", run: station[name as StationOpName] };
    case "tool":
      return { access: spec.access, tool: true, run: tools[name as ToolOpName] };
    case "tx":
      return {
        access: spec.access,
        run: tx[name as TxOpName],
        keyed: "keyed" in spec && spec.keyed === true,
        ...("mainStationOnly" in spec && spec.mainStationOnly ? { mainStationOnly: true } : {}),
        ...("shows" in spec && spec.shows ? { shows: spec.shows } : {}),
      };
  }
}

const table: Record<string, OperationEntry> = Object.fromEntries((Object.keys(CONTRACT) as OpName[]).map((n) => [n, entry(n)]));

/** Registers every operation of the contract and the services' session work; calling it again changes nothing. */
export function registerContract(): void {
  registerOperations(table);
  for (const start of sessionStarts) onSessionStart(start);
}

registerContract();
