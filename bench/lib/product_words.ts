// The words bench catalogues name their products from, in both languages, as
// SQL that makes the TEMP table `words` (n, w, ar): few words, so that a
// two-letter search matches many products.
export const WORDS_TABLE_SQL = `
  CREATE TEMP TABLE words (n INTEGER PRIMARY KEY, w TEXT, ar TEXT);
  INSERT INTO words (n, w, ar) VALUES
    (0,'Milk','حليب'),(1,'Bread','خبز'),(2,'Rice','أرز'),(3,'Tea','شاي'),(4,'Coffee','قهوة'),
    (5,'Sugar','سكر'),(6,'Water','ماء'),(7,'Juice','عصير'),(8,'Soap','صابون'),(9,'Cable','سلك'),
    (10,'Charger','شاحن'),(11,'Dates','تمر'),(12,'Oil','زيت'),(13,'Salt','ملح'),(14,'Honey','عسل'),
    (15,'Flour','طحين');
`;
