// How long a typed or imported number may be. Thirty characters hold every
// amount and quantity the shop can store with room to spare; reading a
// longer text (a cell of ten million digits) would cost seconds for nothing.
export const MAX_NUMBER_TEXT = 30;
