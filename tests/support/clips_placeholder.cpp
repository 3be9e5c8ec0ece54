// Keeps the clip library non-empty.
