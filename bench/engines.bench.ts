// The same figures in the three engines: Node, Chromium and the real host
// window (WebKitGTK), for a 10 MB shop of 10,000 products and a 100 MB shop
// of 100,000 products, each with a year of sales (skewed as in a shop, and,
// for the best sellers' worst case, spread evenly): opening the image, the
// derived data ready, reports, dashboard and searches, beside their aims,
// and the one-time build of the running totals after an upgrade.
// BENCH_ENGINES picks engines (node,chromium,window); BENCH_SHOPS picks
// shops (small,large). Prints figures; never fails on time.
import { fileURLToPath } from "node:url";
import { inChromium, inHostWindow, inNode, printEngines, type Figure } from "./lib/engines";
import { buildRunningTotals } from "../web/src/services/reports";
import { openBenchShop, seedSalesHistory } from "./lib/bench_shop";
import { runUnderPrivateDisplay } from "./lib/display";

const SUITE = fileURLToPath(new URL("./lib/figures_suite.ts", import.meta.url));
const SHOPS = {
  small: { label: "10 MB shop, 10,000 products", products: 10_000, invoicesPerMonth: 1_500 },
  large: { label: "100 MB shop, 100,000 products", products: 100_000, invoicesPerMonth: 20_000 },
};
const ENGINES = (process.env.BENCH_ENGINES ?? "node,chromium,window").split(",");
const OPTIONS = { yearFrom: "2024-04-01", yearTo: "2025-03-31", monthFrom: "2025-03-01", monthTo: "2025-03-31" };

async function shopImage(products: number, invoicesPerMonth: number): Promise<Uint8Array> {
  const { db, actor } = await openBenchShop();
  await seedSalesHistory(db, actor.id, { products, invoicesPerMonth, months: 12 });
  // As the shop stores it: with its running totals.
  await buildRunningTotals(db);
  const image = await db.snapshot();
  await db.close();
  return image;
}

async function main(): Promise<void> {
  if (ENGINES.includes("window") && !process.env.DISPLAY) process.exit(runUnderPrivateDisplay(fileURLToPath(import.meta.url)));
  for (const key of (process.env.BENCH_SHOPS ?? "small,large").split(",") as (keyof typeof SHOPS)[]) {
    const shop = SHOPS[key];
    const image = await shopImage(shop.products, shop.invoicesPerMonth);
    const results: { engine: string; figures: Figure[] }[] = [];
    for (const engine of ENGINES) {
      const runIn = engine === "node" ? inNode : engine === "chromium" ? inChromium : inHostWindow;
      results.push({ engine: engine === "window" ? "host window" : engine, figures: await runIn(SUITE, image, OPTIONS) });
    }
    printEngines(`${shop.label} (image ${(image.length / 1048576).toFixed(0)} MiB, ${shop.invoicesPerMonth * 12} documents)`, results);
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
