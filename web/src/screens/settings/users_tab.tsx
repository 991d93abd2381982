// The shop's user accounts: who may sign in, with which role.
import { useState, type FormEvent } from "react";
import { mayAssign, type Actor, type Role } from "../../api";
import { Choice, type Column, Dialog, DialogCancel, Field, Ltr, RowActions, Table, useAction, useApp, useData, useTexts } from "../../shell";

const ROLES: readonly Role[] = ["cashier", "manager"];

type Editing = { kind: "new" } | { kind: "edit"; user: Actor } | { kind: "password"; user: Actor };

export function UsersTab() {
  const { t } = useTexts();
  const { api, user: me, run, version } = useApp();
  const { data: users } = useData<Actor[]>(() => api.listUsers(), [api, version], []);
  const [editing, setEditing] = useState<Editing | null>(null);
  const { act } = useAction();

  const mine = (u: Actor) => u.id === me.id;
  const manageable = (u: Actor) => mine(u) || mayAssign(me.role, u.role);
  const others = users.filter((u) => !mine(u) && mayAssign(me.role, u.role));

  const columns: Column<Actor>[] = [
    { key: "name", header: t("auth.display_name"), cell: (u) => u.display_name, sort: (u) => u.display_name, grow: 20 },
    { key: "user", header: t("auth.username"), cell: (u) => <Ltr className="clip">{u.username}</Ltr>, sort: (u) => u.username, grow: 12 },
    {
      key: "role",
      header: t("auth.role"),
      cell: (u) => <span className={u.role === "manager" ? "badge badge-green" : "badge badge-grey"}>{t(`auth.roles.${u.role}`)}</span>,
    },
    {
      key: "status",
      header: t("common.status"),
      cell: (u) => (
        <span className={u.active ? "badge badge-green" : "badge badge-red"}>{t(u.active ? "common.active" : "common.inactive")}</span>
      ),
    },
    {
      key: "actions",
      header: "",
      controls: true,
      cell: (u) =>
        manageable(u) && (
          <RowActions
            name={u.display_name}
            actions={[
              { key: "edit", label: t("common.edit"), onPress: () => setEditing({ kind: "edit", user: u }) },
              ...(mine(u)
                ? []
                : [
                    { key: "password", label: t("settings.reset_password"), onPress: () => setEditing({ kind: "password", user: u }) },
                    {
                      key: "active",
                      label: t(u.active ? "common.disable" : "common.enable"),
                      danger: Boolean(u.active),
                      onPress: () => void act(() => run((a) => a.setUserActive({ id: u.id, active: !u.active }), t("common.saved"))),
                    },
                  ]),
            ]}
          />
        ),
    },
  ];

  const addButton = (
    <button type="button" className="btn-gold" onClick={() => setEditing({ kind: "new" })}>
      + {t("settings.add_user")}
    </button>
  );

  return (
    <section className="settings-card" aria-labelledby="users-title">
      <header className="settings-card-head">
        <h2 id="users-title">{t("settings.users")}</h2>
        {addButton}
      </header>
      <Table columns={columns} rows={users} rowKey={(u) => u.id} />
      {others.length === 0 && (
        <div className="dashed-box">
          <p>{t("settings.no_workers")}</p>
          {addButton}
        </div>
      )}
      {editing?.kind === "new" && <UserDialog onClose={() => setEditing(null)} />}
      {editing?.kind === "edit" && <UserDialog user={editing.user} own={mine(editing.user)} onClose={() => setEditing(null)} />}
      {editing?.kind === "password" && <PasswordDialog user={editing.user} onClose={() => setEditing(null)} />}
    </section>
  );
}

function UserDialog({ user, own = false, onClose }: { user?: Actor; own?: boolean; onClose: () => void }) {
  const { t } = useTexts();
  const { run, user: me } = useApp();
  const [displayName, setDisplayName] = useState(user?.display_name ?? "");
  const [username, setUsername] = useState(user?.username ?? "");
  const [password, setPassword] = useState("");
  const [role, setRole] = useState<Role>(user?.role ?? "cashier");
  const { busy, act } = useAction();
  const roles = ROLES.filter((r) => mayAssign(me.role, r) || r === role);

  const save = (event?: FormEvent) => {
    event?.preventDefault();
    void act(async () => {
      const done = await run(async (api) => {
        if (user) await api.updateUser({ id: user.id, patch: { display_name: displayName, username, role } });
        else await api.createUser({ username, display_name: displayName, password, role });
        return true;
      }, t("common.saved"));
      if (done) onClose();
    });
  };

  return (
    <Dialog
      title={user ? `${t("settings.edit_user")} · ${user.display_name}` : t("settings.add_user")}
      dirty={displayName !== (user?.display_name ?? "") || username !== (user?.username ?? "") || password !== "" || role !== (user?.role ?? "cashier")}
      size="sm"
      onClose={onClose}
      footer={
        <>
          <DialogCancel />
          <button type="submit" form="user-form" className="btn-gold" disabled={busy} aria-busy={busy}>
            {t("common.save")}
          </button>
        </>
      }
    >
      <form id="user-form" onSubmit={save} noValidate>
        <Field label={t("auth.display_name")} value={displayName} onChange={(e) => setDisplayName(e.target.value)} />
        <Field label={t("auth.username")} ltr autoComplete="off" value={username} onChange={(e) => setUsername(e.target.value)} />
        {!user && (
          <Field
            label={t("auth.password")}
            hint={t("auth.min_chars")}
            type="password"
            autoComplete="new-password"
            value={password}
            onChange={(e) => setPassword(e.target.value)}
          />
        )}
        <Choice
          label={t("auth.role")}
          value={role}
          disabled={own}
          options={roles.map((r) => ({ value: r, label: t(`auth.roles.${r}`) }))}
          onChange={setRole}
        />
        <p className="hint">{t(`settings.role_hint_${role}`)}</p>
      </form>
    </Dialog>
  );
}

function PasswordDialog({ user, onClose }: { user: Actor; onClose: () => void }) {
  const { t } = useTexts();
  const { run } = useApp();
  const [password, setPassword] = useState("");
  const { busy, act } = useAction();
  const save = (event?: FormEvent) => {
    event?.preventDefault();
    void act(async () => {
      const done = await run(async (api) => {
        await api.resetPassword({ id: user.id, password });
        return true;
      }, t("common.saved"));
      if (done) onClose();
    });
  };
  return (
    <Dialog
      title={`${t("settings.reset_password")} · ${user.display_name}`}
      dirty={password !== ""}
      size="sm"
      onClose={onClose}
      footer={
        <>
          <DialogCancel />
          <button type="submit" form="password-form" className="btn-gold" disabled={busy} aria-busy={busy}>
            {t("common.save")}
          </button>
        </>
      }
    >
      <form id="password-form" onSubmit={save} noValidate>
        <Field
          label={t("auth.new_password")}
          hint={t("auth.min_chars")}
          type="password"
          autoComplete="new-password"
          value={password}
          onChange={(e) => setPassword(e.target.value)}
        />
      </form>
    </Dialog>
  );
}
