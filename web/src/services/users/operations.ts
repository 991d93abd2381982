// The user operations of the operation table.
import type { OperationSet } from "../../core/ops/types";
import {
  changeOwnPassword,
  createUser,
  listUsers,
  resetPassword,
  setUserActive,
  updateUser,
} from "./manage_users";

export const usersOperations: OperationSet = {
  listUsers,
  createUser,
  updateUser,
  setUserActive,
  resetPassword,
  changeOwnPassword,
};
