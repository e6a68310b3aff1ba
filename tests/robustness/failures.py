"""What a broken invariant raises."""


class InvariantFailure(Exception):
    """An invariant did not hold. `kind` names the invariant, so that a
    shortened list of steps counts as failing only when it breaks the same
    one."""

    def __init__(self, kind, message):
        super().__init__(kind, message)  # both, so that the failure crosses processes
        self.kind = kind
        self.message = message

    def __str__(self):
        return f"{self.kind}: {self.message}"


def shown(path):
    """A path as text, with the bytes that are not UTF-8 escaped."""
    return path.decode("utf-8", "backslashreplace") if isinstance(path, bytes) else str(path)
