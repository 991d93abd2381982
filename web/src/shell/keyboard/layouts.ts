// The letter rows of the on-screen keyboard. Arabic rows are laid right to left.
import type { KeypadOrder } from "../prefs";

const ROWS: Record<"ar" | "en", Record<KeypadOrder, string[]>> = {
  ar: {
    abc: ["ا ب ت ث ج ح خ د ذ ر", "ز س ش ص ض ط ظ ع غ ف", "ق ك ل م ن ه و ي ة ى", "ء أ إ آ ؤ ئ"],
    kbd: ["ض ص ث ق ف غ ع ه خ ح ج د", "ش س ي ب ل ا ت ن م ك ط", "ئ ء ؤ ر ى ة و ز ظ ذ", "أ إ آ"],
  },
  en: {
    abc: ["a b c d e f g h i j", "k l m n o p q r s t", "u v w x y z", "@ _ ."],
    kbd: ["q w e r t y u i o p", "a s d f g h j k l", "z x c v b n m", "@ _ ."],
  },
};

export function letterRows(lang: "ar" | "en", order: KeypadOrder): string[][] {
  return ROWS[lang][order].map((row) => row.split(" "));
}
