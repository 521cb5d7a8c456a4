// Shared test helpers are header-only; this keeps the support library non-empty.
