// The shop's name, address and phone at the head of a printed document.
import { Ltr } from "../shell/ltr";
import { useTexts } from "../shell/language";
import { shopName, type DocumentSettings } from "./shop_settings";

export function ShopHeader({ settings, nameClass }: { settings: DocumentSettings; nameClass: string }) {
  const { t, lang } = useTexts();
  return (
    <>
      <div className={nameClass}>{shopName(settings, lang) || t("app.name")}</div>
      {settings.shop_address && <div>{settings.shop_address}</div>}
      {settings.shop_phone && (
        <div>
          <Ltr>{settings.shop_phone}</Ltr>
        </div>
      )}
    </>
  );
}
