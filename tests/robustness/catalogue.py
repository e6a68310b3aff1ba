"""What the run reads of the catalogue: its documented tables, through SQL,
nothing else. Texts are read as bytes, as the engine binds a file name's
bytes unchanged."""

import contextlib
import os
import sqlite3
from dataclasses import dataclass


@dataclass(frozen=True)
class Session:
    id: int
    backup_date: bytes
    backup_folder: bytes
    source: bytes
    status: bytes


@dataclass(frozen=True)
class Version:
    id: int
    file_id: int
    relative_path: bytes
    source: bytes
    folder: bytes
    size: int
    md5: str | None
    modified_ns: int | None
    modified_date: bytes
    session_id: int
    is_current: int

    def newest_first_key(self):
        """The catalogue's order of "newest": modification text, then id."""
        return (self.modified_date, self.id)


@contextlib.contextmanager
def opened(path):
    # A read-write connection: after a killed run SQLite rolls the hot
    # journal back on first read, as any client of the file would.
    connection = sqlite3.connect(os.fsdecode(path), timeout=30)
    connection.text_factory = bytes
    try:
        yield connection
    finally:
        connection.close()


TABLES = {"backup_sessions", "files", "file_versions", "exclusion_patterns", "configuration",
          "failed_files", "source_files"}


def tables(connection):
    return {row[0].decode() for row in connection.execute(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")}


def ready(path):
    """True when the catalogue exists and has its tables (a first run
    killed early leaves it empty, or leaves none)."""
    if not os.path.exists(path):
        return False
    with opened(path) as connection:
        return bool(tables(connection))


def integrity(connection):
    return [row[0] for row in connection.execute("PRAGMA integrity_check")]


def sessions(connection):
    return [Session(*row) for row in connection.execute(
        "SELECT id, backup_date, backup_folder, source_directory, status "
        "FROM backup_sessions ORDER BY id")]


def latest_session_start(connection):
    """The latest `created_at` of the sessions (UTC text), or None."""
    return connection.execute("SELECT MAX(created_at) FROM backup_sessions").fetchone()[0]


def versions(connection):
    rows = connection.execute(
        "SELECT v.id, v.file_id, f.relative_path, s.source_directory, v.backup_folder, "
        "v.file_size_bytes, v.md5_hash, v.modified_ns, v.modified_date, v.session_id, "
        "v.is_current FROM file_versions v JOIN files f ON f.id = v.file_id "
        "JOIN backup_sessions s ON s.id = v.session_id ORDER BY v.id")
    return [Version(*row[:6], row[6].decode() if row[6] is not None else None, *row[7:])
            for row in rows]


def failed_files(connection, session_id):
    return {row[0]: row[1] for row in connection.execute(
        "SELECT file_path, error_message FROM failed_files WHERE session_id = ?",
        (session_id,))}
