// Roles and the public form of a user as operations see it.

export const ROLES = ["admin", "manager", "cashier"] as const;
export type Role = (typeof ROLES)[number];

/** The public form of a signed-in user (never the password hash). */
export interface Actor {
  id: number;
  username: string;
  display_name: string;
  role: Role;
  active: number;
}
