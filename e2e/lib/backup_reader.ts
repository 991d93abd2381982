// The independent reader of the backup format: Debian's Argon2 and AES-GCM
// (python3-argon2, python3-cryptography), none of the web code's.
import { BACKUP_KEY_PARAMS } from "../../web/src/core/persist/backup_file";
import { sh } from "./file_dialog";

/**
 * Opens a backup file with Debian's Argon2 and AES-GCM: its magic, the
 * plaintext's first 16 bytes in hex and its length; `imageOut`, when given,
 * receives the plaintext (the database image).
 */
export function openWithPython(file: string, password: string, imageOut = ""): { magic: string; start: string; length: number } {
  const program = `
import json, sys
from argon2.low_level import Type, hash_secret_raw
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
data = open(sys.argv[1], "rb").read()
p = json.loads(sys.argv[3])
key = hash_secret_raw(sys.argv[2].encode(), data[8:24], time_cost=p["iterations"], memory_cost=p["memorySize"],
                      parallelism=p["parallelism"], hash_len=p["hashLength"], type=Type.ID)
plain = AESGCM(key).decrypt(data[24:36], data[36:], data[:36])
if sys.argv[4]:
    open(sys.argv[4], "wb").write(plain)
print(json.dumps({"magic": data[:8].decode("latin1"), "start": plain[:16].hex(), "length": len(plain)}))
`;
  return JSON.parse(sh("/usr/bin/python3", ["-c", program, file, password, JSON.stringify(BACKUP_KEY_PARAMS), imageOut]));
}

