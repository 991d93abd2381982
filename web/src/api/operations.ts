// Joins the services' operations with the contract and registers them, once
// per page: the access comes from the contract, the work from the service.
import { registerOperations } from "../core/ops";
import type { OpContext, OperationEntry, StationContext } from "../core/ops";
import { onSessionStart } from "../core/db";
import { serviceOperations, sessionStarts, stationOperations } from "../services";
import { CONTRACT, type OpName, type OpSpec, type OpResult, type StationOpName, type UserOpName } from "./contract";

type Returns<R> = R | Promise<R>;
type UserImplementations = { [N in UserOpName]: (ctx: OpContext, arg: unknown) => Returns<OpResult<N>> };
type StationImplementations = { [N in StationOpName]: (ctx: StationContext, arg: unknown) => Returns<OpResult<N>> };

// Each service's result must be the contract's; a name on one side only is an error.
const user: UserImplementations = serviceOperations satisfies UserImplementations;
const station: StationImplementations = stationOperations satisfies StationImplementations;
type Unknown = Exclude<keyof typeof serviceOperations | keyof typeof stationOperations, OpName>;
const noUnknownNames: [Unknown] extends [never] ? true : Unknown = true;
void noUnknownNames;

function entries(): Record<string, OperationEntry> {
  const out: Record<string, OperationEntry> = {};
  for (const name of Object.keys(CONTRACT) as OpName[]) {
    const spec: { access: OpSpec<never, unknown>["access"]; keyed?: boolean; mainStationOnly?: boolean } = CONTRACT[name];
    const { access } = spec;
    out[name] =
      access === "station"
        ? { access, run: station[name as StationOpName] }
        : { access, run: user[name as UserOpName], keyed: spec.keyed === true, mainStationOnly: spec.mainStationOnly === true };
  }
  return out;
}

const table = entries();

/** Registers every operation of the contract and the services' session work; calling it again changes nothing. */
export function registerContract(): void {
  registerOperations(table);
  for (const start of sessionStarts) onSessionStart(start);
}

registerContract();
